#pragma once
#include "store/record.h"

// Handicap and count of scores from the score work arrays; then clears the
// work area and shows the record card.
void ComputeHandicap(GolferRecord& record);

// The computation itself, drawing nothing: the handicap of the newest
// count scores (entries 1..20 of the arrays; a count above 20 counts as 20,
// one below 5 gives 0). adjusted and differential receive the scratch
// values, the differentials sorted ascending.
float HandicapOfScores(int16_t count, const int16_t score[], const float rating[],
                       const float slope[], float adjusted[], float differential[]);
// The handicap ComputeHandicap would store for the record's own slots and
// count; the record and the shared work arrays are left alone.
float StoredScoresHandicap(const GolferRecord& record);

// How many of the lowest differentials a handicap averages for this count of
// scores (a count above 20 counts as 20); 0 below 5 scores, where no handicap
// is formed.
int16_t LowestCount(int16_t count);
