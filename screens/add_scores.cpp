// New scores for the golfer on view: each becomes slot 1, the older ones move
// down and the oldest of twenty drops out; the handicap follows at once.
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "handicap/handicap.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"
#include "subsfunc/subsfunc.h"

namespace {

// TotalScores has three characters; the running count goes no further.
constexpr int MaxRunningCount = 999;

void ShiftWorkArraysDown() {
  for (int k = SlotCount; k >= 2; --k) {
    WorkDate[k] = WorkDate[k - 1];
    WorkScore[k] = WorkScore[k - 1];
    WorkRating[k] = WorkRating[k - 1];
    WorkSlope[k] = WorkSlope[k - 1];
  }
}

}  // namespace

void AddScores(GolferRecord& record) {
  CenterText(2, "  A D D  S C O R E S  T O  R E C O R D  ");
  LoadWorkArrays(record);
  int count = TotalScoresValue(record);

  for (;;) {
    ShiftWorkArraysDown();
    ClearRows(21, 23, 1, 80);
    Locate(21, 7);
    WorkDate[1] = InputWhole("Date:", Prompt::Plain);
    Locate(21, 40);
    WorkScore[1] = InputWhole("New Score:", Prompt::Plain);
    Locate(22, 7);
    WorkRating[1] = InputReal("New Course Rating:", Prompt::Plain);
    Locate(22, 40);
    WorkSlope[1] = InputReal("New Slope Value:", Prompt::Plain);

    if (count < MaxRunningCount) ++count;
    SetTotalScores(record, count);
    ComputeHandicap(record);
    // ComputeHandicap stores the count limited to 20; the record keeps the
    // running count.
    SetTotalScores(record, count);
    StoreWorkArrays(record);

    ClearRows(21, 23, 3, 75);
    Locate(21, 7);
    PrintText("Press <S> to save this record as shown.");
    Locate(22, 7);
    PrintText("Press <Esc> to quit without saving changes.");
    WaitKeyWithClock();
    if (KeyPressed == Esc) return;
    if (KeyPressed == "S") WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);

    ClearWorkArea();
    ShowRecordCard(record);
    ClearRows(21, 23, 1, 80);
    Locate(21, 7);
    PrintText("Enter another Score ? (Y/N)");
    WaitKeyWithClock();
    if (KeyPressed == "N" || KeyPressed == Esc) return;
  }
}
