#pragma once
// Bell, tone, clock and handing over to another program.
#include <string>

void Bell();
void Tone(int hertz, int ticks);
std::string DateText();   // "MM-DD-YYYY"
std::string TimeText();   // "HH:MM:SS"

// Finds the program (in the directories of PATH and beside this executable,
// never in the current directory) and starts it in place of this one. The
// caller closes its files first. Does not return: when the program cannot be
// started the system stops with "File not found".
[[noreturn]] void RunProgram(const std::string& name);
