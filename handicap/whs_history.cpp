#include "handicap/whs_history.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "handicap/whs.h"

namespace {

constexpr int Window = 20;              // the newest differentials the index is made of
constexpr int LowDays = 365;            // the Low Handicap Index looks back this far
constexpr int64_t SoftFrom = 30;        // tenths above the Low where the soft cap starts
constexpr int64_t HardAbove = 50;       // tenths above the Low the index may reach
constexpr int64_t OneStroke = 70;       // tenths below the index: 1.0 off
constexpr int64_t TwoStrokes = 100;     // tenths below the index: 2.0 off
// Eight of these, doubled, stay below the 2^60 WhsIndexOfDifferentials
// allows, with room for the reductions.
constexpr int64_t DifferentialBound = int64_t{1} << 55;

int ExceptionalReduction(int indexInEffect, int64_t differential) {
  const int64_t below = indexInEffect - differential;
  if (below >= TwoStrokes) return -20;
  if (below >= OneStroke) return -10;
  return 0;
}

// The capped index of a computed one against the Low.
int Capped(int computed, int low, bool& soft, bool& hard) {
  soft = hard = false;
  const int64_t over = int64_t{computed} - low;
  if (over <= SoftFrom) return computed;
  // low + 3.0 + (over - 3.0) / 2, half up: computed less half the excess, rounded down.
  const int64_t halved = computed - (over - SoftFrom) / 2;
  if (halved > int64_t{low} + HardAbove) {
    hard = true;
    return low + static_cast<int>(HardAbove);
  }
  soft = true;
  return static_cast<int>(halved);
}

}  // namespace

void WhsReviseHistory(const std::vector<WhsPlayed>& scores, WhsHistoryResult& result) {
  const int n = static_cast<int>(scores.size());
  result.Revisions.clear();
  result.Revisions.reserve(n);
  result.Adjusted.resize(n);
  result.Reduction.assign(n, 0);
  result.Counted.assign(n, false);
  for (int i = 0; i < n; ++i) {
    result.Adjusted[i] = std::clamp(scores[i].Differential, -DifferentialBound, DifferentialBound);
  }
  std::vector<WhsRevision>& revisions = result.Revisions;

  // The Low over the revisions [lowFrom, end) by a monotonic queue,
  // lowQueue[lowHead...]: revisions with an index, each lower than the one
  // before it (an index no lower than a later one is never the Low again).
  std::vector<int> lowQueue;
  lowQueue.reserve(n);
  size_t lowHead = 0;
  int lowFrom = 0;

  // The adjusted differentials of the newest twenty, kept in order: a
  // reduction moves them all alike, so that each revision inserts its new
  // scores and takes out the dropped ones.
  int64_t sorted[Window];
  int held = 0, heldFrom = 0;

  int begin = 0;
  while (begin < n) {
    // A later score dated no later joins the day: the revisions stay in order.
    const int day = scores[begin].Day;
    int end = begin + 1;
    while (end < n && scores[end].Day <= day) ++end;

    const WhsRevision* inEffect = revisions.empty() ? nullptr : &revisions.back();
    int reduction = 0;
    if (inEffect != nullptr && inEffect->HasIndex) {
      for (int i = begin; i < end; ++i) {
        result.Reduction[i] = ExceptionalReduction(inEffect->Index, result.Adjusted[i]);
        reduction += result.Reduction[i];
      }
    }
    const int from = std::max(0, end - Window);
    for (int i = heldFrom; i < std::min(from, begin); ++i) {
      int64_t* at = std::lower_bound(sorted, sorted + held, result.Adjusted[i]);
      std::copy(at + 1, sorted + held, at);
      --held;
    }
    for (int i = std::max(from, begin); i < end; ++i) {
      int64_t* at = std::upper_bound(sorted, sorted + held, result.Adjusted[i]);
      std::copy_backward(at, sorted + held, sorted + held + 1);
      *at = result.Adjusted[i];
      ++held;
    }
    heldFrom = from;
    if (reduction != 0) {
      for (int i = from; i < end; ++i) result.Adjusted[i] += reduction;
      for (int k = 0; k < held; ++k) sorted[k] += reduction;
    }

    WhsRevision revision{};
    revision.Day = day;
    revision.Through = end;
    for (int i = from; i < end; ++i) {
      if (result.Reduction[i] != 0) revision.Reductions.push_back(result.Reduction[i]);
    }
    revision.HasIndex = WhsIndexOfDifferentials(sorted, held, revision.Computed);

    // The one in effect on day - 365 is the last made before it.
    const int64_t windowStart = int64_t{day} - LowDays;
    while (lowFrom + 1 < static_cast<int>(revisions.size()) && revisions[lowFrom + 1].Day < windowStart) ++lowFrom;
    while (lowHead < lowQueue.size() && lowQueue[lowHead] < lowFrom) ++lowHead;
    revision.HasLow = end >= Window && lowHead < lowQueue.size();
    if (revision.HasLow) revision.Low = revisions[lowQueue[lowHead]].Index;

    if (revision.HasIndex) {
      revision.Index = revision.HasLow
                           ? Capped(revision.Computed, revision.Low, revision.SoftCap, revision.HardCap)
                           : revision.Computed;
      while (lowQueue.size() > lowHead && revisions[lowQueue.back()].Index >= revision.Index) lowQueue.pop_back();
      lowQueue.push_back(static_cast<int>(revisions.size()));
    }
    revisions.push_back(std::move(revision));
    begin = end;
  }

  if (revisions.empty() || !revisions.back().HasIndex) return;
  const int end = revisions.back().Through;
  const int from = std::max(0, end - Window);
  int order[Window];
  std::iota(order, order + (end - from), from);
  std::stable_sort(order, order + (end - from),
                   [&](int a, int b) { return result.Adjusted[a] < result.Adjusted[b]; });
  const int counted = WhsDifferentialsCounted(end - from);
  for (int k = 0; k < counted; ++k) result.Counted[order[k]] = true;
}

const WhsRevision* WhsRevisionInEffect(const WhsHistoryResult& result, int day) {
  const auto after = std::lower_bound(result.Revisions.begin(), result.Revisions.end(), day,
                                      [](const WhsRevision& r, int d) { return r.Day < d; });
  return after == result.Revisions.begin() ? nullptr : &*(after - 1);
}

std::string WhsAdjustmentText(const WhsRevision& revision) {
  std::string text = revision.HardCap ? "hard cap" : revision.SoftCap ? "soft cap" : "";
  for (const int tenths : revision.Reductions) {
    const long long magnitude = tenths < 0 ? -static_cast<long long>(tenths) : tenths;
    char part[32];
    std::snprintf(part, sizeof part, "%s%lld.%lld", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    if (!text.empty()) text += "; ";
    text += part;
  }
  return text;
}
