#pragma once
// Start-up and the main menu.
void StartUp();
void MainMenu();      // returns when the program is to end
void EndProgram();    // closes the files and clears the screen
