// Main-menu choice 6: the purge of the marked golfers, and what it did.
#include <string>

#include "console/screen.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "subsfunc/subsfunc.h"

namespace {

// Rows 6, 8 and 10 as they stand once every golfer has been gone through.
void ShowPurgeCounts(const PurgeCounts& done) {
  if (done.Checked > 0) {
    Locate(6, 20);
    PrintText("Checking Record Number:", Ending::Continue);
    PrintWhole(static_cast<int16_t>(done.Checked));
  }
  Locate(8, 20);
  PrintText(std::string("Putting 0 records in ") + DeletedFileName);
  if (done.Deleted > 0) {
    Locate(8, 20);
    PrintText("Putting", Ending::Continue);
    PrintWhole(static_cast<int16_t>(done.Deleted), Ending::Continue);
    PrintText("records in ", Ending::Continue);
    PrintText(DeletedFileName);
  }
  Locate(10, 20);
  PrintText(ScoresFileName, Ending::Continue);
  PrintText(" now contains", Ending::Continue);
  PrintWhole(static_cast<int16_t>(done.Kept), Ending::Continue);
  PrintText("records");
}

}  // namespace

void PurgeMarkedRecords(GolferRecord& record) {
  ClearWorkArea();
  CenterText(2, "F I L T E R   R E C O R D S");
  DrawSingleBox(7, 25, 9, 55);
  do {
    WaitKeyWithClock();
  } while (KeyPressed != Esc && KeyPressed != Enter);
  if (KeyPressed == Esc) return;

  ClearWorkArea();
  PurgeCounts done;
  std::string failure;
  const bool swapped = PurgeScoresFile(record, done, failure);
  if (done.Counted) ShowPurgeCounts(done);
  if (!swapped) {
    CenterText(18, "Nothing was purged: Scores.Ran is as it was");
    ShowMessage(failure);
    return;
  }
  if (!failure.empty()) ShowMessage(failure);
  ShowKeyIndexReport();   // the purge has left the index of the new file
  CenterText(23, "Press any key to continue...");
  WaitKeyWithClock();
}
