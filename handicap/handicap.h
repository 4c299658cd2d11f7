#pragma once
#include "store/record.h"

// Handicap and count of scores from the score work arrays; then clears the
// work area and shows the record card.
void ComputeHandicap(GolferRecord& record);
// The same computation without the drawing, for the commands (which have no
// screen) and for checking a stored handicap.
void FormHandicap(GolferRecord& record);
// The same computation, bit for bit, on the record's own slots with work
// arrays of its own: the shared ones are left alone, so several threads may
// form handicaps at once.
void FormRecordHandicap(GolferRecord& record);

// How many of the lowest differentials a handicap averages for this count of
// scores (a count above 20 counts as 20); 0 below 5 scores, where no handicap
// is formed.
int16_t LowestCount(int16_t count);
