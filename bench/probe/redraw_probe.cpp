// Draws the main menu's screen on the real terminal in steps, one step per
// key, so a pty driver can count the bytes of each step:
//   1. the first full draw
//   2. showing again with nothing changed
//   3. clearing the model and drawing the same screen again
//   4. one second of the clock
// Built and run by bench/output_bench.py.
#include <string>

#include "console/platform.h"
#include "console/screen.h"
#include "subsfunc/subsfunc.h"

namespace {

void DrawMenu(const std::string& time) {
  ClearScreen();
  DrawScreenFrame();
  CenterText(2, "     P A R L E N Z A     ");
  Locate(2, 6);
  PrintText("06/15/24");
  Locate(2, 68);
  PrintText(time);
  Locate(4, 20);
  PrintText("There are currently 0 records in the file");
  CenterText(5, "Enter a Selection (1 - 8)  or <Letter> of selection");
  CenterText(6, "Or press <Esc> to quit");
  const char* lines[] = {"1 - <I>nsert new Golfers into the data files ",
                         "2 - <A>dd Scores to an existing record.",
                         "3 - <P>rint All Records",
                         "4 - <M>ake a schedule.",
                         "5 - <B>rowse, print, mark, unmark a golfer's record",
                         "5 - <C>hange a record, correct Scores.",
                         "6 - <D>elete a marked golf record",
                         "7 - <G>o back to Main Program",
                         "8 - Exit Program."};
  for (int i = 0; i < 9; ++i) {
    Locate(9 + i, 20);
    PrintText(lines[i]);
  }
  HideCursor();
}

void Step() {
  PlatformShow();
  PlatformWaitKey(-1);
}

}  // namespace

int main() {
  ResetScreenModel();
  PlatformOpen();
  DrawMenu("10:30:00");
  Step();
  Step();
  DrawMenu("10:30:00");
  Step();
  Locate(2, 68);
  PrintText("10:30:01");
  Step();
  PlatformClose();
  return 0;
}
