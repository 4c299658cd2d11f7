/*
 * Defines the state the screens share and sets its start values. Score data passes from a record's
 * slots to the work arrays and back; Adjusted and Differential take no part in that copying.
 */
#include "shell/state.h"

#include <cstring>

GolferRecord CurrentRecord;
int16_t RecordCount = 0;
int16_t CurrentIndexPos = 0;
std::string KeyPressed;

const std::string Esc("\x1b", 1);
const std::string Enter("\r", 1);
// The length is given because the text starts with NUL; without it the string would be empty.
const std::string PgUp("\0\x49", 2);
const std::string PgDn("\0\x51", 2);

int16_t WorkDate[SlotCount + 1];
int16_t WorkScore[SlotCount + 1];
float WorkRating[SlotCount + 1];
float WorkSlope[SlotCount + 1];
float Adjusted[SlotCount + 1];
float Differential[SlotCount + 1];

void LoadWorkArrays(const GolferRecord& record) {
  for (int k = 1; k <= SlotCount; ++k) {
    WorkDate[k] = record.Slot[k].ScoreDate;
    WorkScore[k] = record.Slot[k].Score;
    WorkRating[k] = record.Slot[k].CourseRating;
    WorkSlope[k] = record.Slot[k].SlopeRating;
  }
}

// Overwrites all the slots, so the arrays must first have been loaded or filled for this same
// record.
void StoreWorkArrays(GolferRecord& record) {
  for (int k = 1; k <= SlotCount; ++k) {
    record.Slot[k] = {WorkDate[k], WorkScore[k], WorkRating[k], WorkSlope[k]};
  }
}

void ResetProgramState() {
  std::memset(&CurrentRecord, 0, sizeof CurrentRecord);
  RecordCount = 0;
  CurrentIndexPos = 0;
  KeyPressed.clear();
  for (int k = 0; k <= SlotCount; ++k) {
    WorkDate[k] = WorkScore[k] = 0;
    WorkRating[k] = WorkSlope[k] = Adjusted[k] = Differential[k] = 0.0f;
  }
}
