#pragma once
// The World Handicap System Handicap Index of a golfer's dated scoring
// record, revision by revision, with the Low Handicap Index, the soft and
// hard caps and the exceptional score reduction (Rules 5.1 to 5.9 of the
// Rules of Handicapping).
//
// How the Rules are read here:
// - Daily revision: the scores played on one day are taken in together by
//   one revision, in effect from the next day. The index in effect on a day
//   comes from the scores played before it.
// - The newest 20 differentials held (by day played, the same day in order
//   of entry) go to the Rule 5.2 table (WhsIndexOfDifferentials): the
//   computed index, at most 54.0.
// - Exceptional score (5.9): a differential 7.0 to 9.9 below the index in
//   effect on its day takes 1.0 off each of the newest 20 held by the
//   revision of that day, itself and the other scores of the day included;
//   10.0 or more below takes 2.0. Every score of a day is judged against the
//   same index, the one in effect that day; reductions add up. A reduced
//   differential keeps its reduction (a score past the newest 20 no longer
//   counts anyway). No index in effect, no reduction.
// - The caps come after the reduction: Rule 5.2b averages the differentials
//   "which include any adjustments for exceptional scores" and then compares
//   that average with the Low Handicap Index. So Computed carries the
//   reduction and the caps may take back part of it.
// - Low Handicap Index (5.7): held once the revision holds 20 differentials;
//   the lowest index in effect during the 365 days before the day of the
//   revision being made (day D: D - 365 to D - 1). Those are the indexes of
//   the revisions made on those days and the one in effect on D - 365, which
//   may have been made long before; an older one, superseded before D - 365,
//   is out. The index the revision makes is not among them. (The R&A's
//   Interpretation 5.7/1 counts back from the day of the score before
//   instead; here the count is from the day of the revision itself.)
// - Soft cap (5.8): when the computed index is more than 3.0 above the Low,
//   the part above 3.0 is halved, the result rounded to the tenth with a half
//   going up; the revision is marked soft cap even when the halving of 0.1
//   rounds back to the computed index. Hard cap: after the soft cap the index
//   is at most the Low + 5.0 (marked hard cap, not soft cap). The caps only
//   hold an index down.
#include <cstdint>
#include <string>
#include <vector>

struct WhsPlayed {
  int Day;               // day number (handicap/calendar.h)
  int64_t Differential;  // tenths, rounded: 123 is 12.3; below 0 for a plus round
};

struct WhsRevision {
  int Day;                      // the day whose scores it takes in; in effect from Day + 1
  int Through;                  // scores [0, Through) are held
  bool HasIndex;                // false below three scores
  int Index;                    // tenths, after the caps and reductions
  int Computed;                 // tenths, from the table with the reductions, before the caps
  bool HasLow;                  // false below 20 scores, or with no index in the window
  int Low;                      // Low Handicap Index, tenths
  bool SoftCap, HardCap;        // which cap this revision applied (at most one)
  std::vector<int> Reductions;  // exceptional score reductions (-10, -20) whose exceptional
                                // score is among the newest 20 held, oldest first
};

struct WhsHistoryResult {
  std::vector<WhsRevision> Revisions;  // one per distinct day played, in order
  std::vector<int64_t> Adjusted;       // each score's differential after the reductions it took
  std::vector<int> Reduction;          // per score: the reduction its own exceptional score made
  std::vector<bool> Counted;           // per score: counts in the last revision's index
};

// Every revision of a golfer's scores, given in order of day played and, on
// one day, of entry. A day earlier than the one before it is taken as that
// one (the revisions stay in order). A differential beyond 2^55 tenths
// either way (no round gives one) is taken at that bound, so that every sum
// stays exact. Of equal differentials the older counts first.
void WhsReviseHistory(const std::vector<WhsPlayed>& scores, WhsHistoryResult& result);

// The revision in effect on a day: the last with Day < day; nullptr when
// there is none. Its HasIndex may still be false (fewer than three scores).
const WhsRevision* WhsRevisionInEffect(const WhsHistoryResult& result, int day);

// What adjusted the revision's index: "", "soft cap", "hard cap", the
// reductions such as "-1.0", several joined with "; " ("soft cap; -1.0").
std::string WhsAdjustmentText(const WhsRevision& revision);
