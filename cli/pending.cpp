// Stand-ins until the check and handicaps commands and the WHS index are
// merged from their own branch; this file goes when they come.
#include "cli/cli.h"
#include "cli/command.h"
#include "handicap/whs.h"

int RunCheck(int, char**) {
  CommandMessage("check is not in this build");
  return 1;
}

int RunHandicaps(int, char**) {
  CommandMessage("handicaps is not in this build");
  return 1;
}

bool WhsHandicapIndex(const GolferRecord&, int&) { return false; }
