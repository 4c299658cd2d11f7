/*
 * Runs the interactive session from welcome screen to exit. StartUp has to come first, because it
 * builds the index and with it the RecordCount that the menu prints. MainMenu then redraws the
 * menu, reads a key and hands CurrentRecord to the chosen screen, until Esc or 8 ends the loop.
 */
#include "shell/shell.h"

#include "console/screen.h"
#include "console/system.h"
#include "reports/reports.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "subsfunc/subsfunc.h"

namespace {

void ShowMenu() {
  ClearScreen();
  DrawScreenFrame();
  CenterText(2, "     P A R L E N Z A     ");
  Locate(4, 20);
  PrintText("There are currently", Ending::Continue);
  PrintWhole(RecordCount, Ending::Continue);
  PrintText("records in the file");
  CenterText(5, "Enter a Selection (1 - 8)  or <Letter> of selection");
  CenterText(6, "Or press <Esc> to quit");
  static const char* const Lines[] = {
      "1 - <I>nsert new Golfers into the data files ",
      "2 - <A>dd Scores to an existing record.",
      "3 - <P>rint All Records",
      "4 - <M>ake a schedule.",
      "5 - <B>rowse, print, mark, unmark a golfer's record",
      "5 - <C>hange a record, correct Scores.",
      "6 - <D>elete a marked golf record",
      "7 - <G>o back to Main Program",
      "8 - Exit Program.",
  };
  // Nine lines for eight numbers, since 5 stands twice: rows 9 to 17.
  for (int i = 0; i < 9; ++i) {
    Locate(9 + i, 20);
    PrintText(Lines[i]);
  }
}

}  // namespace

void StartUp() {
  ClearScreen();
  DrawBannerBox(10, 20, 14, 61);
  CenterText(12, " Welcome to Parlenza ");
  BuildKeyIndex();
  CenterText(23, "Press any key to continue...");
  WaitAnyKey();
}

void MainMenu() {
  for (;;) {
    ShowMenu();
    WaitKeyWithClock();
    // A reference, so k changes when a screen reads keys. That does no harm here: one branch runs
    // per key, and the next pass reads a new key before testing.
    const std::string& k = KeyPressed;
    if (k == Esc || k == "8") return;
    if (k == "1" || k == "I") {
      AddGolfers(CurrentRecord);
    } else if (k == "2" || k == "A" || k == "5" || k == "B" || k == "C") {
      BrowseRecords(CurrentRecord);
    } else if (k == "3" || k == "P") {
      PrintList(CurrentRecord);
    } else if (k == "4" || k == "M") {
      ScheduleOptions();
    } else if (k == "6" || k == "D") {
      PurgeMarkedRecords(CurrentRecord);
    } else if (k == "7" || k == "G") {
      // Closed first, so that this copy does not keep the records file open while the other
      // program runs.
      CloseScoresFile();
      RunProgram("Vandrel4");
    } else {
      Bell();
      CenterText(22, " Wrong Number ! Press any key to continue ");
      // This key only dismisses the message; the next pass reads another as the choice.
      WaitKeyWithClock();
    }
  }
}

void EndProgram() {
  CloseScoresFile();
  ClearScreen();
}
