#pragma once
#include "store/record.h"

// Main-menu choice 6: writes the unmarked golfers to a new "Scores.Ran" and
// appends the marked ones to "DELETED.seq".
void PurgeMarkedRecords(GolferRecord& record);

// Puts records (whole 301-byte records) in the place of "Scores.Ran" by the
// purge's crash-safe swap: at every instant "Scores.Ran" is the whole old or
// the whole new file, the lock moves with it, its place, mode and group are
// kept. false, with the reason in failure, when nothing was changed.
bool ReplaceScoresFile(const std::string& records, std::string& failure);
