// Parlenza: golf club handicap records and tournament sheets.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "console/platform.h"
#include "console/screen.h"
#include "shell/shell.h"
#include "shell/state.h"
#include "store/record.h"

int main(int argc, char** argv) {
  bool runScreens = false;
  const int status = CommandMain(argc, argv, runScreens);
  if (!runScreens) return FinishStandardOutput(status);
  ResetScreenModel();
  ResetProgramState();
  // A terminal that cannot run the program is refused before the records
  // file is created or locked.
  PlatformCheckTerminal();
  // Before anything is drawn: a copy refused leaves the terminal as it was.
  std::string refusal;
  if (!ClaimScoresFile(refusal)) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }
  PlatformOpen();
  StartUp();
  MainMenu();
  EndProgram();
  PlatformShow();
  PlatformClose();
  return 0;
}
