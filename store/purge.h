#pragma once
#include "store/record.h"

// Main-menu choice 6: writes the unmarked golfers to a new "Scores.Ran" and
// appends the marked ones to "DELETED.seq".
void PurgeMarkedRecords(GolferRecord& record);
