// Parlenza: golf club handicap records and tournament sheets.
#include "cli/cli.h"
#include "console/platform.h"
#include "console/screen.h"
#include "shell/shell.h"
#include "shell/state.h"

int main(int argc, char** argv) {
  bool runScreens = false;
  const int status = CommandMain(argc, argv, runScreens);
  if (!runScreens) return status;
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
