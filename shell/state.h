#pragma once
// Program state shared by every screen for the life of the program.
#include <cstdint>
#include <string>
#include "store/record.h"

extern GolferRecord CurrentRecord;
extern int16_t RecordCount;
extern int16_t CurrentIndexPos;
extern std::string KeyPressed;   // last key read by WaitKeyWithClock, upper-cased

// Key strings the screens compare KeyPressed with.
extern const std::string Esc;    // code 27
extern const std::string Enter;  // code 13
extern const std::string PgUp;   // NUL 73
extern const std::string PgDn;   // NUL 81

// Score work arrays, entries 1..20 (entry k stands for ScoreSlot k).
extern int16_t WorkDate[SlotCount + 1];
extern int16_t WorkScore[SlotCount + 1];
extern float WorkRating[SlotCount + 1];
extern float WorkSlope[SlotCount + 1];
extern float Adjusted[SlotCount + 1];
extern float Differential[SlotCount + 1];

// Work arrays from the record's slots, and back into them.
void LoadWorkArrays(const GolferRecord& record);
void StoreWorkArrays(GolferRecord& record);

// Back to the start values (used at start-up and by tests).
void ResetProgramState();
