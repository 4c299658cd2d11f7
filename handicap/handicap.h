#pragma once
#include "store/record.h"

// Handicap and count of scores from the score work arrays; then clears the
// work area and shows the record card.
void ComputeHandicap(GolferRecord& record);
