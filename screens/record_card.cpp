#include <string>

#include "console/screen.h"
#include "handicap/handicap.h"
#include "screens/screens.h"
#include "subsfunc/subsfunc.h"

namespace {

// "D 1:" .. "R20:": the letter, the slot number right-aligned in two places.
std::string SlotLabel(char letter, int slot) {
  std::string label(1, letter);
  label += slot < 10 ? ' ' : static_cast<char>('0' + slot / 10);
  label += static_cast<char>('0' + slot % 10);
  label += ':';
  return label;
}

void ShowSlot(const ScoreSlot& slot, int number, int row, int dateCol, int scoreCol,
              int ratingCol, int slopeCol) {
  Locate(row, dateCol);
  PrintText(SlotLabel('D', number), Ending::Continue);
  PrintWhole(slot.ScoreDate, Ending::Continue);
  Locate(row, scoreCol);
  PrintText(SlotLabel('S', number), Ending::Continue);
  PrintWhole(slot.Score, Ending::Continue);
  Locate(row, ratingCol);
  PrintText(SlotLabel('C', number), Ending::Continue);
  PrintReal(slot.CourseRating, Ending::Continue);
  Locate(row, slopeCol);
  PrintText(SlotLabel('R', number), Ending::Continue);
  PrintReal(slot.SlopeRating, Ending::Continue);
}

}  // namespace

void ShowRecordCard(GolferRecord& record) {
  ClearWorkArea();

  Locate(5, 7);
  PrintText("(1) Key Name: ", Ending::Continue);
  PrintText(FieldText(record.KeyName), Ending::Continue);
  Locate(5, 40);
  PrintText("(2) Start Date: ", Ending::Continue);
  PrintText(FieldText(record.StartDate), Ending::Continue);

  Locate(6, 7);
  PrintText("(3) Last Name: ", Ending::Continue);
  PrintText(FieldText(record.LastName), Ending::Continue);
  Locate(6, 40);
  PrintText("(4) First Name: ", Ending::Continue);
  PrintText(FieldText(record.FirstName), Ending::Continue);

  Locate(7, 7);
  PrintText("(5) Total Scores: ", Ending::Continue);
  PrintText(FieldText(record.TotalScores), Ending::Continue);
  Locate(7, 40);
  PrintText("(6) Current handicap is: ", Ending::Continue);
  Locate(7, 66);
  PrintFixed(record.Handicap, Ending::Continue);

  // Worked out from this record alone, so a card for fewer than 5 scores
  // shows 0 rather than a number left over from an earlier card.
  const int16_t scoresUsedShown = LowestCount(TotalScoresValue(record));
  Locate(8, 7);
  PrintText("(7) Handicap is based on", Ending::Continue);
  PrintWhole(scoresUsedShown, Ending::Continue);
  PrintText("lowest scores.", Ending::Continue);

  CenterText(9, "* * D = Date - S = Score - C = Course Rating - R = Slope Rating * *");

  // Slot k on row 10 + (k - 1) mod 10; slot k + 10 beside it on the right.
  for (int k = 1; k <= 10; ++k) {
    const int row = 9 + k;
    ShowSlot(record.Slot[k], k, row, 2, 13, 21, 31);
    ShowSlot(record.Slot[k + 10], k + 10, row, 40, 51, 60, 71);
  }
}
