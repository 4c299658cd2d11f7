// Parlenza: golf club handicap records and tournament sheets.
#include "console/platform.h"
#include "console/screen.h"
#include "shell/shell.h"
#include "shell/state.h"

int main() {
  ResetScreenModel();
  ResetProgramState();
  PlatformOpen();
  StartUp();
  MainMenu();
  EndProgram();
  PlatformShow();
  PlatformClose();
  return 0;
}
