#pragma once
// The purge of marked golfers and the swap of the records file it is made
// with. Both draw nothing: the purge screen (PurgeMarkedRecords) shows what
// they did.
#include <string>
#include <string_view>
#include <vector>

#include "store/record.h"

// What PurgeScoresFile went through.
struct PurgeCounts {
  bool Counted;         // every golfer was gone through: the counts are set
  int Checked;          // index positions gone through, 1..Checked
  int Kept;             // golfers in the new file
  int Deleted;          // lines for DELETED.seq
};

// Writes the unmarked golfers, in key-name order, to a new "Scores.Ran" and
// appends the marked ones to "DELETED.seq", each exactly once however the
// program is stopped. Goes through the index positions 1..RecordCount and
// leaves the last golfer decoded into record and CurrentIndexPos at it, as a
// lookup by key name would leave them. Once swapped, the index, RecordCount
// and CurrentRecord are those of the new file, as LoadKeyIndex would leave
// them (only the report on row 18 is left to draw). true once the new file
// has taken the place of Scores.Ran (failure then says what went wrong
// after, or is ""); false, with the reason in failure, when nothing has
// changed.
bool PurgeScoresFile(GolferRecord& record, PurgeCounts& counts, std::string& failure);

// Puts records (whole 301-byte records, in parts written one after the
// other) in the place of "Scores.Ran" by the purge's crash-safe swap: at
// every instant "Scores.Ran" is the whole old or the whole new file, the
// lock moves with it, its place, mode and group are kept. false, with the
// reason in failure, when nothing was changed; true when the new file has
// the name (failure then says why the change may not yet be durable, or is
// ""). The index is not rebuilt: LoadKeyIndex does it.
bool ReplaceScoresFile(const std::vector<std::string_view>& records, std::string& failure);
