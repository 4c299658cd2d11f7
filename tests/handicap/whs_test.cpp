#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "handicap/whs.h"
#include "fuzz/whs_cases.h"

namespace {

// Expected values were derived once with exact rational arithmetic (Python's
// fractions.Fraction): every rating and slope taken as the exact value of
// its nearest single, the differential floor(10 x 113 / slope x (score -
// rating) + 1/2), the sorted lowest ones averaged as a fraction, adjusted,
// floor(x + 1/2), at most 540. None of them came from running this code.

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
// 69.8 are not exact singles, and 70.15 at slope 113 lands a hair under a
// tie (78 gives 7.8499998..., so 7.8, not 7.9).
const std::vector<FixtureScore> Rounds = {
    {1, 84, 72.5f, 113.0f},  {2, 91, 71.3f, 125.0f},  {3, 79, 70.15f, 131.0f},
    {4, 88, 72.5f, 118.5f},  {5, 95, 73.1f, 140.0f},  {6, 82, 69.8f, 113.0f},
    {7, 86, 71.3f, 125.0f},  {8, 90, 72.5f, 131.0f},  {9, 78, 70.15f, 113.0f},
    {10, 93, 73.1f, 140.0f}, {11, 85, 69.8f, 118.5f}, {12, 80, 72.5f, 125.0f},
    {13, 97, 71.3f, 131.0f}, {14, 83, 70.15f, 113.0f}, {15, 89, 73.1f, 140.0f},
    {16, 81, 69.8f, 118.5f}, {17, 92, 72.5f, 125.0f}, {18, 87, 71.3f, 131.0f},
    {19, 77, 70.15f, 113.0f}, {20, 94, 73.1f, 140.0f}};

// Rounds' differentials in tenths, newest first: 115 178 76 148 177 122 133
// 151 78 161 145 68 222 128 128 107 176 135 68 169.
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
    {9, true, 90},   // (7.6 + 7.8 + 11.5) / 3 = 8.966...
    {12, true, 84},  // (6.8 + 7.6 + 7.8 + 11.5) / 4 = 8.425
    {15, true, 92},  // 6.8 7.6 7.8 11.5 12.2: 9.18
    {17, true, 94},  // 6.8 7.6 7.8 10.7 11.5 12.2: 9.433...
    {19, true, 91},  // 6.8 6.8 7.6 7.8 10.7 11.5 12.2: 9.057...
    {20, true, 95},  // lowest 8, + 12.8: 9.525
    {25, true, 95},  // a count above twenty reads the twenty slots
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

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();
// 71.9375 and 72.0625 are exact; at slope 141.25 (113 x 5/4) a difference of
// 31/16 gives a differential of exactly 1.55.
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
    // The smallest denormal slope gives a differential near 1.6e47; it is
    // not among the lowest and must not disturb them.
    {"the smallest slope is exact",
     {{1, 84, 72.5f, 113.0f}, {2, 74, 72.0f, 1e-45f}, {3, 90, 72.5f, 113.0f}, {4, 100, 72.5f, 113.0f}},
     true, 105},
    {"the smallest rating is exact", std::vector<FixtureScore>(3, {1, 20, 1e-45f, 113.0f}), true, 180},
    {"an index far below the range of int is none",
     std::vector<FixtureScore>(3, {1, 72, 3e38f, 113.0f}), false, 0},
    {"the largest rating and smallest slope",
     {{1, 72, std::numeric_limits<float>::max(), 1e-45f}, High, High}, false, 0},
    // About the ends of the quick arithmetic's range (exponents, as m x
    // 2^e with m of 24 bits, from -64 to 24): 2^47 has 24, 2^48 25, 2^-41
    // -64 and 2^-42 -65. 1130 x (72 - 2^47) / 2^44 = 81360 / 2^44 - 9040.
    {"a rating of 2^47 at a slope of 2^44", std::vector<FixtureScore>(3, {1, 72, 0x1p47f, 0x1p44f}), true,
     -9060},
    {"a rating of 2^48 at a slope of 2^45", std::vector<FixtureScore>(3, {1, 72, 0x1p48f, 0x1p45f}), true,
     -9060},
    {"a slope of 2^-41", std::vector<FixtureScore>(3, {1, 72, 72.0f, 0x1p-41f}), true, -20},
    {"a slope of 2^-42", std::vector<FixtureScore>(3, {1, 72, 72.0f, 0x1p-42f}), true, -20},
    // 1130 x (20 - 2^-41) / 113 = 200 - 10 x 2^-41, a hair under 20.0.
    {"a rating of 2^-41", std::vector<FixtureScore>(3, {1, 20, 0x1p-41f, 113.0f}), true, 180},
    {"a rating of 2^-42", std::vector<FixtureScore>(3, {1, 20, 0x1p-42f, 113.0f}), true, 180},
    // 1130 x (72 - 2^-41) / 2^-41 is some 1.8e17 tenths, beyond 2^56.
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

// The quick way, wherever it covers a record, gives what the wide way gives,
// on records of every kind whs_cases.h makes (make whs-compare runs millions).
TEST(WhsIndex, QuickWayIsTheWideWay) {
  std::mt19937_64 random(12);
  int covered = 0;
  for (int r = 0; r < 20000; ++r) {
    uint8_t bytes[512];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    WhsCaseBytes in = {bytes, sizeof bytes, 0};
    const WhsWays ways = CompareWhsWays(WhsCaseRecord(in));
    if (!ways.Covered) continue;
    ++covered;
    ASSERT_TRUE(ways.Agree()) << "record " << r << ": quick " << ways.QuickFound << " " << ways.Quick << ", wide "
                              << ways.WideFound << " " << ways.Wide;
  }
  // Most records are of real courses: the quick way must take them.
  EXPECT_GT(covered, 10000);
}

}  // namespace
