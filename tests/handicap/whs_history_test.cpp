#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "handicap/calendar.h"
#include "handicap/whs.h"
#include "handicap/whs_history.h"

namespace {

// Every expected figure below was worked out by hand in tenths: the average
// of the lowest differentials as a fraction, the table's adjustment, the
// tenth with a half going up; the caps and reductions as the comments show.

constexpr int NoIndex = INT_MIN;

int Day(const char* iso) {
  int day = 0;
  EXPECT_TRUE(ParseIsoDate(iso, day)) << iso;
  return day;
}

// count scores of one differential, all on one day.
void Add(std::vector<WhsPlayed>& scores, int day, int count, int64_t tenths) {
  for (int i = 0; i < count; ++i) scores.push_back({day, tenths});
}

WhsHistoryResult Revise(const std::vector<WhsPlayed>& scores) {
  WhsHistoryResult result;
  WhsReviseHistory(scores, result);
  EXPECT_EQ(result.Adjusted.size(), scores.size());
  EXPECT_EQ(result.Reduction.size(), scores.size());
  EXPECT_EQ(result.Counted.size(), scores.size());
  return result;
}

// One score a day: the index after each.
struct WorkedCase {
  const char* Name;
  std::vector<int64_t> Differentials;
  std::vector<int> Indexes;  // NoIndex below three scores
};
const WorkedCase WorkedCases[] = {
    {"R&A: 15.3, 15.2, 16.6", {153, 152, 166}, {NoIndex, NoIndex, 132}},  // 15.2 - 2.0
    // 36.1 - 2.0; 36.1 - 1.0; 36.1; (36.1 + 40.7) / 2 - 1.0
    {"R&A: six scores", {407, 424, 361, 459, 436, 450}, {NoIndex, NoIndex, 341, 351, 361, 374}},
    // -0.5 - 2.0; -1.2 - 1.0; -1.2; (-1.2 - 0.5) / 2 - 1.0 = -1.85, a half, up to -1.8
    {"a plus index", {-5, 10, 20, -12, 40, -3}, {NoIndex, NoIndex, -25, -22, -12, -18}},
};

TEST(WhsHistory, WorkedIndexes) {
  for (const WorkedCase& c : WorkedCases) {
    SCOPED_TRACE(c.Name);
    std::vector<WhsPlayed> scores;
    for (size_t i = 0; i < c.Differentials.size(); ++i) {
      scores.push_back({Day("2026-04-01") + 7 * static_cast<int>(i), c.Differentials[i]});
    }
    const WhsHistoryResult result = Revise(scores);
    ASSERT_EQ(result.Revisions.size(), c.Indexes.size());
    for (size_t i = 0; i < c.Indexes.size(); ++i) {
      const WhsRevision& r = result.Revisions[i];
      SCOPED_TRACE("revision " + std::to_string(i));
      EXPECT_EQ(r.Day, scores[i].Day);
      EXPECT_EQ(r.Through, static_cast<int>(i) + 1);
      ASSERT_EQ(r.HasIndex, c.Indexes[i] != NoIndex);
      if (r.HasIndex) {
        EXPECT_EQ(r.Index, c.Indexes[i]);
        EXPECT_EQ(r.Computed, c.Indexes[i]);
      }
      EXPECT_FALSE(r.HasLow);
      EXPECT_FALSE(r.SoftCap || r.HardCap);
      EXPECT_TRUE(r.Reductions.empty());
      EXPECT_EQ(WhsAdjustmentText(r), "");
    }
    EXPECT_EQ(result.Adjusted, c.Differentials);
  }
}

// A golfer's first season, one round a week from 5 January 2026: eight
// rounds of Base + 2.5, then twelve of Base, which bring the index down to
// Base and hold it there (every index on the way is above it: with Base 6.5
// they are 7.0 8.0 9.0 8.0 9.0 9.0 8.2 7.3 6.5 ...), so that once twenty
// are held the Low is Base. Then twenty rounds of Later, the last in week
// 39, well within 365 days: the newest twenty, all Later, compute to Later.
struct CapCase {
  int Base, Later;
  int Low, Index;
  bool Soft, Hard;
};
const CapCase CapCases[] = {
    {65, 116, 65, 106, true, false},     // 11.6 - (11.6 - 6.5 - 3.0) / 2 = 10.55, up to 10.6
    {100, 134, 100, 132, true, false},   // 13.4 - 0.4 / 2
    {102, 182, 102, 152, true, true},    // soft 18.2 - 5.0 / 2 = 15.7, more than 10.2 + 5.0
    {100, 130, 100, 130, false, false},  // exactly 3.0 above
    {100, 131, 100, 131, true, false},   // 13.1 - 0.05 = 13.05 goes back up to 13.1
    {100, 132, 100, 131, true, false},   // 13.2 - 0.1
    {100, 170, 100, 150, true, false},   // soft 17.0 - 2.0 = 15.0, exactly 5.0 above
    {100, 171, 100, 150, true, true},    // soft 17.1 - 2.05 = 15.05, up to 15.1: hard
    {-15, 30, -15, 23, true, false},     // plus Low: 3.0 - (3.0 + 1.5 - 3.0) / 2 = 2.25, up to 2.3
    {65, 60, 60, 60, false, false},      // an index coming down is not capped
    {490, 600, 490, 530, true, false},   // computed 54.0 at most: 54.0 - (54.0 - 49.0 - 3.0) / 2
};

TEST(WhsHistory, SoftAndHardCap) {
  for (const CapCase& c : CapCases) {
    SCOPED_TRACE("base " + std::to_string(c.Base) + ", later " + std::to_string(c.Later));
    std::vector<WhsPlayed> scores;
    const int first = Day("2026-01-05");
    for (int week = 0; week < 40; ++week) {
      scores.push_back({first + 7 * week, week < 8 ? c.Base + 25 : week < 20 ? c.Base : c.Later});
    }
    const WhsHistoryResult result = Revise(scores);
    ASSERT_EQ(result.Revisions.size(), 40u);
    const WhsRevision& nineteen = result.Revisions[18];
    EXPECT_FALSE(nineteen.HasLow) << "no Low below twenty scores";
    const WhsRevision& twenty = result.Revisions[19];
    ASSERT_TRUE(twenty.HasLow);
    EXPECT_EQ(twenty.Low, c.Base);
    EXPECT_EQ(twenty.Index, c.Base);

    const WhsRevision& last = result.Revisions.back();
    ASSERT_TRUE(last.HasIndex);
    EXPECT_EQ(last.Computed, std::min(c.Later, 540));
    ASSERT_TRUE(last.HasLow);
    EXPECT_EQ(last.Low, c.Low);
    EXPECT_EQ(last.Index, c.Index);
    EXPECT_EQ(last.SoftCap, c.Soft && !c.Hard);
    EXPECT_EQ(last.HardCap, c.Hard);
    EXPECT_EQ(WhsAdjustmentText(last), c.Hard ? "hard cap" : c.Soft ? "soft cap" : "");
  }
}

// Day A: twenty rounds of 6.5 (index 6.5, no Low yet: no index before it).
// Ten days on, B: twenty rounds of 10.0: computed 10.0 against the Low 6.5,
// soft capped to 10.0 - 0.5 / 2 = 9.75, up to 9.8. Then one more round of
// 10.0 on day C: computed 10.0 again, and capped to 9.8 while the 6.5 (in
// effect to the end of day B) is within the 365 days before C; after that
// the Low is 9.8 and 10.0 stands.
struct WindowCase {
  const char* Name;
  int DaysFromB;
  int Low, Index;
  bool Soft;
};
const WindowCase WindowCases[] = {
    {"the next day", 1, 65, 98, true},
    {"B is the first day of the window: 6.5 was in effect then", 365, 65, 98, true},
    {"6.5 was superseded the day before the window", 366, 98, 100, false},
    {"years later", 1000, 98, 100, false},
};

TEST(WhsHistory, LowOverTheLast365Days) {
  for (const WindowCase& c : WindowCases) {
    SCOPED_TRACE(c.Name);
    const int a = Day("2026-03-10"), b = a + 10;
    std::vector<WhsPlayed> scores;
    Add(scores, a, 20, 65);
    Add(scores, b, 20, 100);
    Add(scores, b + c.DaysFromB, 1, 100);
    const WhsHistoryResult result = Revise(scores);
    ASSERT_EQ(result.Revisions.size(), 3u);
    const WhsRevision& first = result.Revisions[0];
    EXPECT_EQ(first.Index, 65);
    EXPECT_FALSE(first.HasLow);
    const WhsRevision& second = result.Revisions[1];
    EXPECT_EQ(second.Through, 40);
    EXPECT_EQ(second.Low, 65);
    EXPECT_EQ(second.Computed, 100);
    EXPECT_EQ(second.Index, 98);
    EXPECT_TRUE(second.SoftCap);
    const WhsRevision& last = result.Revisions[2];
    EXPECT_EQ(last.Computed, 100);
    ASSERT_TRUE(last.HasLow);
    EXPECT_EQ(last.Low, c.Low);
    EXPECT_EQ(last.Index, c.Index);
    EXPECT_EQ(last.SoftCap, c.Soft);
  }
}

// An index in effect through the whole window counts, however long ago it
// was made: 6.5 from twenty rounds, then nothing for 500 days, then twenty
// rounds of 10.0 on one day: 9.8 as above.
TEST(WhsHistory, IndexInEffectThroughALongGapIsTheLow) {
  std::vector<WhsPlayed> scores;
  const int a = Day("2026-03-10");
  Add(scores, a, 20, 65);
  Add(scores, a + 500, 20, 100);
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 2u);
  EXPECT_EQ(result.Revisions[1].Low, 65);
  EXPECT_EQ(result.Revisions[1].Index, 98);
}

// The index in effect on a day is the last revision made before it; both
// scores of one day go into one revision.
TEST(WhsHistory, TwoScoresOnOneDay) {
  const int d1 = Day("2026-05-01"), d2 = d1 + 3, d3 = d1 + 9, d4 = d1 + 20;
  const std::vector<WhsPlayed> scores = {{d1, 153}, {d2, 152}, {d3, 166}, {d4, 150}, {d4, 100}};
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 4u);
  const WhsRevision& fourth = result.Revisions[3];
  EXPECT_EQ(fourth.Day, d4);
  EXPECT_EQ(fourth.Through, 5);
  EXPECT_EQ(fourth.Index, 100);  // five scores: the lowest

  struct InEffect {
    int Day;
    int Revision;  // -1: none
  };
  const InEffect cases[] = {
      {d1 - 400, -1}, {d1, -1}, {d1 + 1, 0}, {d2, 0}, {d2 + 1, 1}, {d3, 1},
      {d3 + 1, 2},    {d4, 2},  {d4 + 1, 3}, {INT_MAX, 3},
  };
  for (const InEffect& c : cases) {
    const WhsRevision* r = WhsRevisionInEffect(result, c.Day);
    if (c.Revision < 0) {
      EXPECT_EQ(r, nullptr) << IsoDate(c.Day);
    } else {
      EXPECT_EQ(r, &result.Revisions[c.Revision]) << IsoDate(c.Day);
    }
  }
  // On the day of the two scores the index is the one of three scores.
  EXPECT_EQ(WhsRevisionInEffect(result, d4)->Index, 132);
  EXPECT_EQ(WhsRevisionInEffect(result, d4 + 1)->Index, 100);
}

// More than twenty on one day: only the newest twenty are held, and the
// older ones of the day count for nothing.
TEST(WhsHistory, MoreThanTwentyOnOneDay) {
  const int d = Day("2026-05-01");
  std::vector<WhsPlayed> scores;
  Add(scores, d, 5, 10);
  Add(scores, d, 20, 100);
  Add(scores, d + 1, 1, 90);
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 2u);
  EXPECT_EQ(result.Revisions[0].Through, 25);
  EXPECT_EQ(result.Revisions[0].Index, 100);
  // 9.0 and seven 10.0s: 9.875.
  EXPECT_EQ(result.Revisions[1].Index, 99);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(result.Counted[i], i == 25 || (i >= 6 && i <= 12)) << i;
}

// Random histories, with days of many scores and exceptional ones, against
// the rules written out the long way: each revision's Computed is the table
// of its newest twenty, each less the reductions of the exceptional scores
// taken in so far whose newest twenty held it; its Low the lowest index of
// the revisions made in the 365 days before it and of the one in effect on
// the first of them.
TEST(WhsHistory, RevisionsAgreeWithTheRulesTheLongWay) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<WhsPlayed> scores;
    int day = 20000;
    const int n = static_cast<int>(random() % 90);
    for (int i = 0; i < n; ++i) {
      if (random() % 3 != 0) day += static_cast<int>(random() % (random() % 4 == 0 ? 400 : 30));
      const int burst = random() % 25 == 0 ? 22 : 1;
      for (int b = 0; b < burst && i < n; ++b, ++i) {
        const int64_t low = random() % 6 == 0 ? 140 : 0;
        scores.push_back({day, static_cast<int64_t>(random() % 200) - 20 - low});
      }
    }
    const WhsHistoryResult result = Revise(scores);
    const std::vector<WhsRevision>& rs = result.Revisions;
    std::vector<int> revisionOf(scores.size());
    for (size_t r = 0, i = 0; r < rs.size(); ++r) {
      for (; i < static_cast<size_t>(rs[r].Through); ++i) revisionOf[i] = static_cast<int>(r);
    }
    for (size_t r = 0; r < rs.size(); ++r) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", revision " + std::to_string(r));
      const int through = rs[r].Through, from = std::max(0, through - 20);
      std::vector<int64_t> held;
      for (int i = from; i < through; ++i) {
        int64_t tenths = scores[i].Differential;
        for (int j = 0; j < through; ++j) {
          const int t = rs[revisionOf[j]].Through;
          if (result.Reduction[j] != 0 && i >= t - 20 && i < t) tenths += result.Reduction[j];
        }
        held.push_back(tenths);
      }
      int computed = 0;
      ASSERT_EQ(rs[r].HasIndex, WhsIndexOfDifferentials(held.data(), static_cast<int>(held.size()), computed));
      if (rs[r].HasIndex) {
        EXPECT_EQ(rs[r].Computed, computed);
      }
      bool hasLow = false;
      int low = INT_MAX;
      for (size_t q = 0; q < r; ++q) {
        const bool madeInWindow = rs[q].Day >= rs[r].Day - 365;
        const bool inEffectAtStart = !madeInWindow && rs[q + 1].Day >= rs[r].Day - 365;
        if (rs[q].HasIndex && (madeInWindow || inEffectAtStart)) {
          hasLow = true;
          low = std::min(low, rs[q].Index);
        }
      }
      hasLow = hasLow && through >= 20;
      ASSERT_EQ(rs[r].HasLow, hasLow);
      if (hasLow) {
        EXPECT_EQ(rs[r].Low, low);
      }
    }
  }
}

// A day earlier than the one before is taken as that one.
TEST(WhsHistory, AnEarlierDayJoinsTheDayBefore) {
  const std::vector<WhsPlayed> scores = {{10, 100}, {12, 110}, {11, 120}, {13, 90}};
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 3u);
  EXPECT_EQ(result.Revisions[1].Day, 12);
  EXPECT_EQ(result.Revisions[1].Through, 3);
  EXPECT_EQ(result.Revisions[1].Index, 80);
  EXPECT_EQ(result.Revisions[2].Day, 13);
  EXPECT_EQ(result.Revisions[2].Index, 80);  // 9.0 - 1.0
}

TEST(WhsHistory, NoScores) {
  const WhsHistoryResult result = Revise({});
  EXPECT_TRUE(result.Revisions.empty());
  EXPECT_EQ(WhsRevisionInEffect(result, 0), nullptr);
}

// Exceptional scores after a first day of twenty rounds, unless said
// otherwise of 14.8 each (index 14.8, and the Low from then on). A later
// score d, alone, leaves the lowest eight d and seven 14.8s: (d + 103.6) / 8,
// less the reduction.
struct Later {
  int Days;  // after the first day
  int64_t Tenths;
  int Reduction;
};
struct ExceptionalCase {
  const char* Name;
  std::vector<int64_t> First;  // empty: twenty of 14.8
  int FirstIndex;
  std::vector<Later> Scores;
  int Computed;
  std::vector<int> Reductions;
};
const ExceptionalCase ExceptionalCases[] = {
    {"6.9 below: none", {}, 148, {{1, 79, 0}}, 139, {}},         // 111.5 / 8 = 13.94
    {"7.0 below: 1.0", {}, 148, {{1, 78, -10}}, 129, {-10}},     // 111.4 / 8 = 13.925
    {"9.9 below: 1.0", {}, 148, {{1, 49, -10}}, 126, {-10}},     // 108.5 / 8 = 13.5625
    {"10.0 below: 2.0", {}, 148, {{1, 48, -20}}, 116, {-20}},    // 108.4 / 8 = 13.55
    {"far below: 2.0", {}, 148, {{1, -300, -20}}, 72, {-20}},    // 73.6 / 8 = 9.2
    // The lowest eight 14.0 14.2 14.4 14.5 14.6 14.7 14.8 17.2 make 14.8;
    // with 6.8 in place of 17.2 they make 13.5, and the reduction 12.5.
    {"14.8 and 6.8",
     {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 172, 140, 142, 144, 145, 146, 147, 148},
     148, {{1, 68, -10}}, 125, {-10}},
    // Both against 14.8, the index in effect that day: (6.8 + 7.5 + 88.8) / 8
    // = 12.8875, 12.9 less 2.0.
    {"two on one day, each against the index in effect", {}, 148, {{1, 68, -10}, {1, 75, -10}}, 109, {-10, -10}},
    // The next day 7.5 is judged against 12.8 (13.8 less 1.0): 5.3 below.
    // The newest twenty then hold 5.8, 7.5 and eighteen 13.8s:
    // (5.8 + 7.5 + 82.8) / 8 = 12.0125.
    {"two on two days", {}, 148, {{1, 68, -10}, {2, 75, 0}}, 120, {-10}},
    // (4.8 + 7.8 + 88.8) / 8 = 12.675, 12.7 less 3.0.
    {"reductions add up", {}, 148, {{1, 78, -10}, {1, 48, -20}}, 97, {-10, -20}},
    // Twenty of -1.5: -8.5 is 7.0 below; (-8.5 - 10.5) / 8 = -2.375, -2.4 less 1.0.
    {"a plus index", std::vector<int64_t>(20, -15), -15, {{1, -85, -10}}, -34, {-10}},
    {"a plus index, 6.9 below", std::vector<int64_t>(20, -15), -15, {{1, -84, 0}}, -24, {}},  // -18.9 / 8
};

TEST(WhsHistory, ExceptionalScoreReduction) {
  for (const ExceptionalCase& c : ExceptionalCases) {
    SCOPED_TRACE(c.Name);
    const int first = Day("2026-06-01");
    std::vector<WhsPlayed> scores;
    if (c.First.empty()) {
      Add(scores, first, 20, 148);
    } else {
      for (const int64_t tenths : c.First) scores.push_back({first, tenths});
    }
    for (const Later& s : c.Scores) scores.push_back({first + s.Days, s.Tenths});
    const WhsHistoryResult result = Revise(scores);
    ASSERT_EQ(result.Revisions[0].Index, c.FirstIndex);
    const WhsRevision& last = result.Revisions.back();
    ASSERT_TRUE(last.HasIndex);
    EXPECT_EQ(last.Computed, c.Computed);
    EXPECT_EQ(last.Index, c.Computed) << "below the Low: no cap";
    EXPECT_FALSE(last.SoftCap || last.HardCap);
    EXPECT_EQ(last.Reductions, c.Reductions);
    for (size_t i = 0; i < c.Scores.size(); ++i) {
      EXPECT_EQ(result.Reduction[20 + i], c.Scores[i].Reduction) << "later score " << i;
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(result.Reduction[i], 0);
  }
}

// Without an index in effect there is no reduction, however low the score.
TEST(WhsHistory, NoReductionWithoutAnIndex) {
  const int d = Day("2026-06-01");
  const WhsHistoryResult result = Revise({{d, 200}, {d + 1, 200}, {d + 2, 0}, {d + 3, -1000}});
  ASSERT_EQ(result.Revisions.size(), 4u);
  EXPECT_EQ(result.Revisions[2].Index, -20);  // 0.0 - 2.0
  EXPECT_EQ(result.Reduction[2], 0);
  // The fourth is 98.0 below -2.0.
  EXPECT_EQ(result.Reduction[3], -20);
  EXPECT_EQ(result.Revisions[3].Index, -1030);  // -100.0 - 1.0 - 2.0
}

// A reduced differential stays reduced while it is among the newest twenty,
// and the reduction is listed while the exceptional score is.
TEST(WhsHistory, ReductionLastsWhileTheExceptionalScoreIsHeld) {
  const int first = Day("2026-06-01");
  std::vector<WhsPlayed> scores;
  Add(scores, first, 20, 148);  // scores 0 to 19
  scores.push_back({first + 1, 68});  // 20: exceptional, -1.0 on scores 1 to 20
  for (int k = 2; k <= 21; ++k) scores.push_back({first + k, 150});  // 21 to 40
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 22u);

  // The day of 6.8: 5.8 and seven 13.8s: 102.4 / 8 = 12.8.
  EXPECT_EQ(result.Revisions[1].Index, 128);
  EXPECT_EQ(result.Revisions[1].Reductions, std::vector<int>{-10});
  // Nineteen days on, 6.8 is the oldest held: 5.8 and seven 15.0s: 110.8 / 8
  // = 13.85, up to 13.9 (the Low is 12.8: no cap).
  const WhsRevision& oldest = result.Revisions[20];
  EXPECT_EQ(oldest.Through, 40);
  EXPECT_EQ(oldest.Index, 139);
  EXPECT_EQ(oldest.Reductions, std::vector<int>{-10});
  EXPECT_EQ(WhsAdjustmentText(oldest), "-1.0");
  // Then it drops out: twenty 15.0s.
  const WhsRevision& last = result.Revisions[21];
  EXPECT_EQ(last.Index, 150);
  EXPECT_EQ(last.Low, 128);
  EXPECT_TRUE(last.Reductions.empty());
  EXPECT_EQ(WhsAdjustmentText(last), "");

  EXPECT_EQ(result.Adjusted[0], 148) << "not among the newest twenty on the day of 6.8";
  for (int i = 1; i <= 19; ++i) EXPECT_EQ(result.Adjusted[i], 138) << i;
  EXPECT_EQ(result.Adjusted[20], 58);
  for (int i = 21; i <= 40; ++i) EXPECT_EQ(result.Adjusted[i], 150) << i;
  EXPECT_EQ(result.Reduction[20], -10);
  // The last index counts eight of the twenty equal 15.0s, the oldest.
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(result.Counted[i], i >= 21 && i <= 28) << i;
}

// The caps come after the reduction. Day A: twenty of 6.5. Ten days on:
// twenty of 14.2, hard capped to 11.5. The next day 4.5, 7.0 below 11.5:
// the newest twenty, less 1.0, are 3.5 and nineteen 13.2s, computing to
// (3.5 + 92.4) / 8 = 11.9875, 12.0; soft capped against 6.5 to 12.0 - 2.5 / 2
// = 10.75, 10.8. (Capping 13.0 first and reducing after would give 10.3.)
TEST(WhsHistory, CapsComeAfterTheReduction) {
  const int a = Day("2026-02-01");
  std::vector<WhsPlayed> scores;
  Add(scores, a, 20, 65);
  Add(scores, a + 10, 20, 142);
  scores.push_back({a + 11, 45});
  const WhsHistoryResult result = Revise(scores);
  ASSERT_EQ(result.Revisions.size(), 3u);
  const WhsRevision& hard = result.Revisions[1];
  EXPECT_EQ(hard.Computed, 142);
  EXPECT_EQ(hard.Index, 115);  // soft 14.2 - 4.7 / 2 = 11.85, 11.9: more than 6.5 + 5.0
  EXPECT_TRUE(hard.HardCap);
  EXPECT_FALSE(hard.SoftCap);
  const WhsRevision& last = result.Revisions[2];
  EXPECT_EQ(result.Reduction[40], -10);
  EXPECT_EQ(last.Low, 65);
  EXPECT_EQ(last.Computed, 120);
  EXPECT_EQ(last.Index, 108);
  EXPECT_TRUE(last.SoftCap);
  EXPECT_EQ(WhsAdjustmentText(last), "soft cap; -1.0");
  // The lowest eight: 4.5 and the seven oldest 14.2s held (scores 21 to 27).
  for (int i = 0; i < 41; ++i) EXPECT_EQ(result.Counted[i], i == 40 || (i >= 21 && i <= 27)) << i;
}

// Differentials no round gives keep the arithmetic defined.
TEST(WhsHistory, DifferentialsBeyondAnyRound) {
  const WhsHistoryResult result =
      Revise({{1, INT64_MAX}, {2, INT64_MAX}, {3, INT64_MAX}, {4, INT64_MIN}, {5, INT64_MIN}});
  ASSERT_EQ(result.Revisions.size(), 5u);
  EXPECT_EQ(result.Revisions[2].Index, 540);
  EXPECT_EQ(result.Reduction[3], -20);
  EXPECT_FALSE(result.Revisions[3].HasIndex) << "an index below the range of int";
  EXPECT_EQ(result.Reduction[4], 0) << "no index in effect";
}

TEST(WhsHistory, AdjustmentText) {
  struct Case {
    bool Soft, Hard;
    std::vector<int> Reductions;
    const char* Text;
  };
  const Case cases[] = {
      {false, false, {}, ""},
      {true, false, {}, "soft cap"},
      {false, true, {}, "hard cap"},
      {false, false, {-10}, "-1.0"},
      {true, false, {-10}, "soft cap; -1.0"},
      {false, true, {-20, -10}, "hard cap; -2.0; -1.0"},
      {false, false, {-10, -20, -10}, "-1.0; -2.0; -1.0"},
  };
  for (const Case& c : cases) {
    WhsRevision r{};
    r.SoftCap = c.Soft;
    r.HardCap = c.Hard;
    r.Reductions = c.Reductions;
    EXPECT_EQ(WhsAdjustmentText(r), c.Text);
  }
}

}  // namespace
