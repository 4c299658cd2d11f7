#pragma once
// The World Handicap System Handicap Index of a golfer's stored scores.
#include "store/record.h"

// The index in tenths (123 is 12.3, -15 is -1.5), or false when the record
// holds fewer than three scores with course data. The caps and the
// exceptional score reduction need a scoring history the record does not
// hold and are not applied.
bool WhsHandicapIndex(const GolferRecord& record, int& tenths);
