#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "handicap/whs.h"
#include "fuzz/whs_cases.h"
#include "fuzz/whs_reference.h"

namespace {

// Expected values were worked out by hand or with exact rational arithmetic
// (Python's fractions.Fraction), never by running this code: every rating
// and slope taken as the decimal it stands for (the shortest one that reads
// back to its single, as the export prints it), the differential
// floor(10 x 113 / slope x (score - rating - pcc) + 1/2), the sorted lowest
// ones averaged as a fraction, adjusted, floor(x + 1/2), at most 540.

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

struct DifferentialCase {
  const char* Name;
  int16_t Score;
  float Rating;
  float Slope;
  int Pcc;
  bool Found;
  int64_t Tenths;
};

// WhsDifferential, and the reference the fuzzers hold it to, give the case's
// tenths, or none and leave tenths alone.
void ExpectDifferential(const DifferentialCase& c) {
  SCOPED_TRACE(c.Name);
  int64_t tenths = 12345;
  ASSERT_EQ(WhsDifferential(c.Score, c.Rating, c.Slope, c.Pcc, tenths), c.Found);
  EXPECT_EQ(tenths, c.Found ? c.Tenths : 12345);
  const WhsRefResult ref = WhsReferenceDifferential(c.Score, c.Rating, c.Slope, c.Pcc);
  ASSERT_EQ(ref.Found, c.Found) << "the reference";
  if (c.Found) {
    EXPECT_EQ(ref.Tenths, c.Tenths) << "the reference";
  }
}

// Exact halves on the decimals, each 1130 (score - rating - pcc) / slope =
// t + 1/2 (113 x 5.7 / 114 = 5.65); on the singles' binary values most
// would fall a hair to one side (the old figure in brackets).
const DifferentialCase Ties[] = {
    {"72.3 is 72.30000305 as a single: 5.65 up to 5.7", 78, 72.3f, 114.0f, 0, true, 57},  // (56)
    {"113 x 16.95 / 113", 85, 68.05f, 113.0f, 0, true, 170},                             // (169)
    {"113 x 17.7 / 118 = 16.95", 85, 67.3f, 118.0f, 0, true, 170},                       // (169)
    {"113 x 6.25 / 125 = 5.65, exact singles", 79, 72.75f, 125.0f, 0, true, 57},
    {"113 x 6.5 / 130 = 5.65, exact singles", 78, 71.5f, 130.0f, 0, true, 57},
    {"a slope with a decimal: 113 x 6.31 / 126.2 = 5.65", 78, 71.69f, 126.2f, 0, true, 57},  // (56)
    {"-2.05 goes up to -2.0", 70, 72.05f, 113.0f, 0, true, -20},                             // (-21)
    {"-5.65 goes up to -5.6", 78, 83.65f, 113.0f, 0, true, -56},                             // (-57)
    {"113 x -5.9 / 118 = -5.65", 78, 83.9f, 118.0f, 0, true, -56},                           // (-57)
    {"113 x -6.55 / 131 = -5.65", 78, 84.55f, 131.0f, 0, true, -56},                         // (-57)
    {"pcc 1 is taken from the score", 79, 72.3f, 114.0f, 1, true, 57},
    {"pcc -1 is added to it", 77, 72.3f, 114.0f, -1, true, 57},
    {"pcc 3", 81, 72.3f, 114.0f, 3, true, 57},
    // One ulp either side of 72.3 the decimals are 72.30001 and 72.299995.
    {"a hair above 72.3: 5.64999 down to 5.6", 78, std::nextafter(72.3f, 100.0f), 114.0f, 0, true, 56},
    {"a hair below 72.3: 5.650004 up to 5.7", 78, std::nextafter(72.3f, 0.0f), 114.0f, 0, true, 57},
};

TEST(WhsDifferential, ExactHalvesOnTheDecimals) {
  for (const DifferentialCase& c : Ties) ExpectDifferential(c);
}

const DifferentialCase Values[] = {
    // 113 x 13.7 / 113.5 = 13.6396...: a slope of odd tenths never gives a
    // half from whole scores (226 d = 1135 (2t + 1) has no solution).
    {"a slope of 113.5", 85, 71.3f, 113.5f, 0, true, 136},
    {"113 x 18.7 / 125 = 16.9048", 90, 71.3f, 125.0f, 0, true, 169},
    {"95 - 2 - 73.1 at 140: 16.062", 95, 73.1f, 140.0f, 2, true, 161},
    {"a rating of 0", 72, 0.0f, 113.0f, 0, true, 720},
    {"a rating of -0 is 0", 72, -0.0f, 113.0f, 0, true, 720},
    {"the lowest score at pcc 100: 1130 x -32940.3 / 55 = -676773.4", -32768, 72.3f, 55.0f, 100, true, -676773},
    {"the highest at pcc -100: 1130 x 32794.7 / 55 = 673782.02", 32767, 72.3f, 55.0f, -100, true, 673782},
    // 10^13 is 9999999827968 as a single; to_chars writes 1e+13.
    {"a rating of 1e13 is 10^13", 72, 1e13f, 113.0f, 0, true, -99999999999280},
    // to_chars writes a whole number in full where that is no longer than
    // the exponent form: 5000000512, not 5.0000005e+09.
    {"a rating of 5000000512", 72, 5000000512.0f, 113.0f, 0, true, -50000004400},
    {"a half at decimal exponents beyond 12: 1130 x -5.7e13 / 1.14e15", 0, 5.7e13f, 1.14e15f, 0, true, -56},
    {"the smallest rating: 10 x (72 - 1e-45)", 72, 1e-45f, 113.0f, 0, true, 720},
    {"a rating of 2^-41, 4.5474735e-13: a hair under 200", 20, 0x1p-41f, 113.0f, 0, true, 200},
};

TEST(WhsDifferential, Values) {
  for (const DifferentialCase& c : Values) ExpectDifferential(c);
}

// 2^56 is 72057594037927936: 1130 x 10^12 x 63.76 = 72048800000000000 lies
// within it, 63.77 beyond; at 10^-13 (beyond the 128-bit arithmetic's
// exponents) 6.37 and 6.38.
const DifferentialCase NoneAndLimits[] = {
    {"slope 0", 80, 72.0f, 0.0f, 0, false, 0},
    {"slope -0", 80, 72.0f, -0.0f, 0, false, 0},
    {"a negative slope", 80, 72.0f, -113.0f, 0, false, 0},
    {"a NaN slope", 80, 72.0f, NaN, 0, false, 0},
    {"an infinite slope", 80, 72.0f, Inf, 0, false, 0},
    {"a negative rating", 80, -72.0f, 113.0f, 0, false, 0},
    {"the smallest negative rating", 80, -1e-45f, 113.0f, 0, false, 0},
    {"a NaN rating", 80, NaN, 113.0f, 0, false, 0},
    {"an infinite rating", 80, Inf, 113.0f, 0, false, 0},
    {"pcc 100", 80, 72.0f, 113.0f, 100, true, -920},
    {"pcc -100", 80, 72.0f, 113.0f, -100, true, 1080},
    {"pcc 101", 80, 72.0f, 113.0f, 101, false, 0},
    {"pcc -101", 80, 72.0f, 113.0f, -101, false, 0},
    {"just within the limit", 64, 0.24f, 1e-12f, 0, true, 72048800000000000},
    {"just beyond it", 64, 0.23f, 1e-12f, 0, false, 0},
    {"just within it below 0", 0, 63.76f, 1e-12f, 0, true, -72048800000000000},
    {"just beyond it below 0", 0, 63.77f, 1e-12f, 0, false, 0},
    {"within it at 10^-13", 7, 0.63f, 1e-13f, 0, true, 71981000000000000},
    {"beyond it at 10^-13", 7, 0.62f, 1e-13f, 0, false, 0},
    {"the largest rating", 0, std::numeric_limits<float>::max(), 113.0f, 0, false, 0},
    {"the smallest slope", 74, 72.0f, 1e-45f, 0, false, 0},
    {"the largest rating at the smallest slope", 0, std::numeric_limits<float>::max(), 1e-45f, 0, false, 0},
};

TEST(WhsDifferential, NoCourseDataPccAndLimits) {
  for (const DifferentialCase& c : NoneAndLimits) ExpectDifferential(c);
}

// Rule 5.2 for every number of differentials, first and last of each row of
// the table: the n newest of List, unsorted. Sorted, the lowest are 39 48 57
// 66 73 81 87 95.
const int64_t List[] = {124, 87, 153, 66, 201, 95, 48, 172, 110, 139, 57, 188, 73, 160, 102, 219, 81, 145, 39, 131};
struct TableCase {
  int N;
  bool HasIndex;
  int Tenths;
};
const TableCase Table[] = {
    {0, false, 0},   {2, false, 0},
    {3, true, 67},   // 8.7 - 2.0
    {4, true, 56},   // 6.6 - 1.0
    {5, true, 66},   // 6.6
    {6, true, 67},   // (6.6 + 8.7) / 2 - 1.0 = 6.65, up
    {7, true, 57},   // (4.8 + 6.6) / 2
    {8, true, 57},   // the lowest 2 still
    {9, true, 67},   // (4.8 + 6.6 + 8.7) / 3
    {11, true, 57},  // (4.8 + 5.7 + 6.6) / 3
    {12, true, 65},  // + 8.7, / 4 = 6.45, up
    {14, true, 61},  // 4.8 5.7 6.6 7.3: 6.1
    {15, true, 66},  // + 8.7: 6.62
    {16, true, 66},
    {17, true, 69},  // + 8.1: 6.8666...
    {18, true, 69},
    {19, true, 64},  // 3.9 4.8 5.7 6.6 7.3 8.1 8.7: 6.4428...
    {20, true, 68},  // + 9.5: 6.825
    {21, false, 0},  // more than the slots hold
};

TEST(WhsIndex, Rule52CountsAndAdjustments) {
  for (const TableCase& c : Table) {
    SCOPED_TRACE("n " + std::to_string(c.N));
    int index = 12345;
    ASSERT_EQ(WhsIndexOfDifferentials(List, c.N, index), c.HasIndex);
    if (c.HasIndex) {
      EXPECT_EQ(index, c.Tenths);
    }
  }
}

// A differential of WhsDifferentialLimit or beyond is refused, not summed
// (the sums of int64_t would overflow).
TEST(WhsIndex, DifferentialsBeyondTheLimitAreRefused) {
  const int64_t limit = WhsDifferentialLimit;
  const struct {
    int64_t First;
    bool HasIndex;
    int Tenths;
  } cases[] = {
      {limit - 1, true, -20},
      {limit, false, 0},
      {-limit, false, 0},
      {std::numeric_limits<int64_t>::max(), false, 0},
      {std::numeric_limits<int64_t>::min(), false, 0},
      // -(2^56 - 1) - 2.0 lies far below the range of int.
      {1 - limit, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First);
    const int64_t three[] = {c.First, 0, 0};
    int index = 12345;
    ASSERT_EQ(WhsIndexOfDifferentials(three, 3, index), c.HasIndex);
    if (c.HasIndex) {
      EXPECT_EQ(index, c.Tenths);
    }
  }
}

// The index, and each of its two ways where it takes them, is the one
// expected.
void ExpectIndex(const GolferRecord& record, bool hasIndex, int expected) {
  int tenths = 12345;
  ASSERT_EQ(WhsHandicapIndex(record, tenths), hasIndex);
  if (hasIndex) {
    EXPECT_EQ(tenths, expected);
  }
  tenths = 12345;
  ASSERT_EQ(WhsHandicapIndexWide(record, tenths), hasIndex) << "the wide way";
  if (hasIndex) {
    EXPECT_EQ(tenths, expected) << "the wide way";
  }
  bool covered = false;
  tenths = 12345;
  const bool quick = WhsHandicapIndexQuick(record, tenths, covered);
  if (!covered) return;
  ASSERT_EQ(quick, hasIndex) << "the quick way";
  if (hasIndex) {
    EXPECT_EQ(tenths, expected) << "the quick way";
  }
}

// Twenty rounds, newest first, at several courses; 71.3, 70.15, 73.1 and
// 69.8 are not exact singles. 70.15 at slope 113 gives exact halves: 78
// gives 7.85 and 7.9 (the single 70.1500015 would give 7.8).
const std::vector<FixtureScore> Rounds = {
    {1, 84, 72.5f, 113.0f},  {2, 91, 71.3f, 125.0f},  {3, 79, 70.15f, 131.0f},
    {4, 88, 72.5f, 118.5f},  {5, 95, 73.1f, 140.0f},  {6, 82, 69.8f, 113.0f},
    {7, 86, 71.3f, 125.0f},  {8, 90, 72.5f, 131.0f},  {9, 78, 70.15f, 113.0f},
    {10, 93, 73.1f, 140.0f}, {11, 85, 69.8f, 118.5f}, {12, 80, 72.5f, 125.0f},
    {13, 97, 71.3f, 131.0f}, {14, 83, 70.15f, 113.0f}, {15, 89, 73.1f, 140.0f},
    {16, 81, 69.8f, 118.5f}, {17, 92, 72.5f, 125.0f}, {18, 87, 71.3f, 131.0f},
    {19, 77, 70.15f, 113.0f}, {20, 94, 73.1f, 140.0f}};

// Rounds' differentials in tenths, newest first: 115 178 76 148 177 122 133
// 151 79 161 145 68 222 129 128 107 176 135 69 169.
struct CountCase {
  int Count;       // TotalScores; every slot of Rounds stays filled
  bool HasIndex;
  int Tenths;
};
const CountCase CountCases[] = {
    {2, false, 0},
    {3, true, 56},   // 7.6 - 2.0
    {4, true, 66},   // 7.6 - 1.0
    {5, true, 76},   // 7.6
    {6, true, 86},   // (7.6 + 11.5) / 2 - 1.0 = 8.55, a half, up
    {7, true, 96},   // (7.6 + 11.5) / 2 = 9.55, up
    {8, true, 96},
    {9, true, 90},   // (7.6 + 7.9 + 11.5) / 3 = 9.0
    {11, true, 90},
    {12, true, 85},  // (6.8 + 7.6 + 7.9 + 11.5) / 4 = 8.45, up
    {14, true, 85},
    {15, true, 92},  // 6.8 7.6 7.9 11.5 12.2: 9.2
    {16, true, 89},  // 6.8 7.6 7.9 10.7 11.5: 8.9
    {17, true, 95},  // 6.8 7.6 7.9 10.7 11.5 12.2: 9.45, up
    {18, true, 95},
    {19, true, 91},  // 6.8 6.9 7.6 7.9 10.7 11.5 12.2: 9.0857...
    {20, true, 96},  // lowest 8, + 12.8: 9.55, up
    {25, true, 96},  // a count above twenty reads the twenty slots
    {0, false, 0},
    {-3, false, 0},
};

TEST(WhsIndex, ByNumberOfScores) {
  for (const CountCase& c : CountCases) {
    SCOPED_TRACE("count " + std::to_string(c.Count));
    GolferRecord record = MakeGolfer("R", "R", "R", Rounds);
    SetTotalScores(record, c.Count);
    ExpectIndex(record, c.HasIndex, c.Tenths);
  }
}

// 71.9375 and 72.0625 are exact; at slope 141.25 (113 x 5/4) a difference of
// 31/16 gives a differential of exactly 1.55.
// One ulp either side the decimals are 71.93751 and 71.93749.
const float AboveTie = std::nextafter(71.9375f, 100.0f);
const float BelowTie = std::nextafter(71.9375f, 0.0f);
const FixtureScore High = {9, 90, 72.5f, 113.0f};  // 17.5

struct SlotCase {
  const char* Name;
  std::vector<FixtureScore> Scores;  // all of them counted
  bool HasIndex;
  int Tenths;
};
const SlotCase SlotCases[] = {
    // Counted unscaled (18.5) it would make four scores and 10.5.
    {"a slot with slope 0 is left out",
     {{1, 84, 72.5f, 113.0f}, {2, 91, 72.5f, 0.0f}, {3, 90, 72.5f, 113.0f}, {4, 100, 72.5f, 113.0f}},
     true, 95},
    {"three scores, one without course data, give none",
     {{1, 84, 72.5f, 113.0f}, {2, 91, 72.5f, 0.0f}, {3, 90, 72.5f, 113.0f}}, false, 0},
    {"NaN rating and negative slope are left out",
     {{1, 84, 72.5f, 113.0f}, {2, 91, NaN, 113.0f}, {3, 90, 72.5f, 113.0f},
      {4, 80, 72.5f, -113.0f}, {5, 100, 72.5f, 113.0f}},
     true, 95},
    {"infinite slope, negative rating and slope -0 are left out",
     {{1, 84, 72.5f, 113.0f}, {2, 91, 72.5f, Inf}, {3, 90, 72.5f, 113.0f},
      {4, 80, -72.0f, 113.0f}, {5, 100, 72.5f, 113.0f}, {6, 60, 72.5f, -0.0f}},
     true, 95},
    // 5.7, 29.0 and 29.0: the lowest less 2.0 (3.6 on the singles).
    {"72.3 at slope 114 gives 5.65, up to 5.7",
     {{1, 78, 72.3f, 114.0f}, {2, 99, 70.0f, 113.0f}, {3, 99, 70.0f, 113.0f}}, true, 37},
    {"an exact -2.05 on the decimals goes up to -2.0", {{1, 70, 72.05f, 113.0f}, High, High, High, High}, true, -20},
    {"an exact -1.55 goes up to -1.5", {{1, 70, 71.9375f, 141.25f}, High, High, High, High}, true, -15},
    {"a hair below -1.55 gives -1.6", {{1, 70, AboveTie, 141.25f}, High, High, High, High}, true, -16},
    {"a hair above -1.55 gives -1.5", {{1, 70, BelowTie, 141.25f}, High, High, High, High}, true, -15},
    {"an exact 1.55 goes up to 1.6", {{1, 74, 72.0625f, 141.25f}, High, High, High, High}, true, 16},
    {"an average of exactly 1.25 gives 1.3",
     {{1, 73, 72.0f, 113.0f}, {2, 73, 71.5f, 113.0f}, High, High, High, High, High}, true, 13},
    {"an average of exactly -1.75 goes up to -1.7",
     {{1, 71, 72.0f, 113.0f}, {2, 70, 72.5f, 113.0f}, High, High, High, High, High}, true, -17},
    {"68.0 is capped at 54.0", std::vector<FixtureScore>(5, {1, 140, 72.0f, 113.0f}), true, 540},
    {"56.0 - 2.0 is exactly 54.0", std::vector<FixtureScore>(3, {1, 128, 72.0f, 113.0f}), true, 540},
    {"57.0 - 2.0 is capped", std::vector<FixtureScore>(3, {1, 129, 72.0f, 113.0f}), true, 540},
    {"a rating of a million is exact", std::vector<FixtureScore>(3, {1, 72, 1e6f, 113.0f}), true,
     -9999300},
    // The smallest denormal slope, 1e-45, gives a differential of 2.26e48
    // tenths: beyond the limit, counted, not among the lowest.
    {"the smallest slope is exact",
     {{1, 84, 72.5f, 113.0f}, {2, 74, 72.0f, 1e-45f}, {3, 90, 72.5f, 113.0f}, {4, 100, 72.5f, 113.0f}},
     true, 105},
    {"the smallest rating is exact", std::vector<FixtureScore>(3, {1, 20, 1e-45f, 113.0f}), true, 180},
    {"an index far below the range of int is none",
     std::vector<FixtureScore>(3, {1, 72, 3e38f, 113.0f}), false, 0},
    {"the largest rating and smallest slope",
     {{1, 72, std::numeric_limits<float>::max(), 1e-45f}, High, High}, false, 0},
    // 1130 x (20 - 4.5474735e-13) / 113, a hair under 20.0.
    {"a rating of 2^-41", std::vector<FixtureScore>(3, {1, 20, 0x1p-41f, 113.0f}), true, 180},
    // 1e13 is 10^13: 10 x (72 - 10^13) - 20 = -99999999999300, far below int.
    {"a rating of 1e13", std::vector<FixtureScore>(3, {1, 72, 1e13f, 113.0f}), false, 0},
    // 1130 x (72 - 4.5474735e-13) / 4.5474735e-13 is some 1.8e17 tenths,
    // beyond 2^56.
    {"a differential of 1.8e17 tenths", {{1, 72, 0x1p-41f, 0x1p-41f}, High, High}, true, 155},
};

TEST(WhsIndex, SlotsTiesAndLimits) {
  for (const SlotCase& c : SlotCases) {
    SCOPED_TRACE(c.Name);
    ExpectIndex(MakeGolfer("S", "S", "S", c.Scores), c.HasIndex, c.Tenths);
  }
}

// Only the record's count of newest slots is read, whatever the later slots hold.
TEST(WhsIndex, SlotsBeyondTheCountAreNotRead) {
  GolferRecord record = MakeGolfer("R", "R", "R", Rounds);
  SetField(record.TotalScores, "abc");
  int tenths = 0;
  EXPECT_FALSE(WhsHandicapIndex(record, tenths));
  SetTotalScores(record, 5);
  for (int k = 6; k <= SlotCount; ++k) record.Slot[k] = {1, 60, 72.0f, 113.0f};  // -12.0 each
  ASSERT_TRUE(WhsHandicapIndex(record, tenths));
  EXPECT_EQ(tenths, 76);
}

// The quick way takes every record whose differentials lie within the
// limit, however large, and hands on the rest; three scores alike each.
TEST(WhsIndex, TheQuickWayCoversDifferentialsWithinTheLimit) {
  const struct {
    const char* Name;
    FixtureScore Score;
    bool Covered;
    bool HasIndex;
    int Tenths;
  } cases[] = {
      {"a real course: 11.5 - 2.0", {1, 84, 72.5f, 113.0f}, true, true, 95},
      {"no course data", {1, 84, 72.5f, 0.0f}, true, false, 0},
      {"a decimal exponent of 13, far below int", {1, 72, 1e13f, 113.0f}, true, false, 0},
      {"just within the limit, capped", {1, 64, 0.24f, 1e-12f}, true, true, 540},
      {"just beyond it", {1, 64, 0.23f, 1e-12f}, false, true, 540},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const GolferRecord record = MakeGolfer("Q", "Q", "Q", std::vector<FixtureScore>(3, c.Score));
    bool covered = !c.Covered;
    int tenths = 0;
    WhsHandicapIndexQuick(record, tenths, covered);
    EXPECT_EQ(covered, c.Covered);
    ExpectIndex(record, c.HasIndex, c.Tenths);
  }
}

// The quick way, wherever it covers a record, gives what the wide way gives,
// and each slot's differential is the reference's, on records of every kind
// whs_cases.h makes (make whs-compare runs millions).
TEST(WhsIndex, QuickWayIsTheWideWayAndDifferentialsTheReferences) {
  std::mt19937_64 random(12);
  int covered = 0;
  for (int r = 0; r < 20000; ++r) {
    uint8_t bytes[512];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    WhsCaseBytes in = {bytes, sizeof bytes, 0};
    const GolferRecord record = WhsCaseRecord(in);
    const WhsWays ways = CompareWhsWays(record);
    ASSERT_EQ(WhsSlotsAgainstReference(record, in), "") << "record " << r;
    if (!ways.Covered) continue;
    ++covered;
    ASSERT_TRUE(ways.Agree()) << "record " << r << ": quick " << ways.QuickFound << " " << ways.Quick << ", wide "
                              << ways.WideFound << " " << ways.Wide;
  }
  // Most records are of real courses: the quick way must take them.
  EXPECT_GT(covered, 10000);
}

}  // namespace
