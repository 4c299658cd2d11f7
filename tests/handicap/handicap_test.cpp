#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "handicap/handicap.h"

namespace {

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Scores at rating 72 and slope 113, so each differential is exactly score - 72.
std::vector<FixtureScore> Over72(const std::vector<int>& differentials) {
  std::vector<FixtureScore> scores;
  for (int d : differentials) scores.push_back({1, static_cast<int16_t>(72 + d), 72.0f, 113.0f});
  return scores;
}

const std::vector<FixtureScore> WorkedExample = {
    {1, 92, 71.5f, 125.0f}, {2, 88, 70.2f, 118.0f}, {3, 95, 72.0f, 130.0f},
    {4, 90, 71.5f, 125.0f}, {5, 85, 69.8f, 113.0f}};

// Twenty differentials whose lowest ten (1 2 3 4 4 4 5 5 6 6, ties included)
// sum to 40, an average of exactly 4.
const std::vector<int> Twenty = {6, 12, 1, 4, 15, 5, 2, 4, 18, 3,
                                 6, 11, 4, 20, 5, 13, 14, 16, 17, 19};

// Expected handicaps worked by hand. 0.96 as a single is 0x3F75C28F; times a
// power of two it keeps its mantissa, so 2, 4 and 8 times it are exact:
// 2 -> 3FF5C28F, 4 -> 4075C28F, 8 -> 40F5C28F, -4 -> C075C28F.
struct FixedCase {
  const char* Name;
  std::vector<FixtureScore> Scores;
  const char* TotalScores;   // nullptr: the count of Scores
  uint32_t HandicapBits;
  const char* StoredTotal;
};

const FixedCase FixedCases[] = {
    {"no scores", {}, nullptr, 0x00000000, " 0 "},
    {"four scores form no handicap", Over72({9, 8, 7, 6}), nullptr, 0x00000000, " 4 "},
    {"five use the lowest", Over72({16, 8, 23, 13, 28}), nullptr, 0x40F5C28F, " 5 "},
    {"seven average the lowest two", Over72({3, 9, 5, 1, 7, 8, 10}), nullptr, 0x3FF5C28F, " 7 "},
    {"twenty average the lowest ten", Over72(Twenty), nullptr, 0x4075C28F, " 20"},
    {"a count above twenty counts as twenty", Over72(Twenty), " 21", 0x4075C28F, " 20"},
    {"a count without a leading blank", Over72({16, 8, 23, 13, 28}), "5  ", 0x40F5C28F, " 5 "},
    {"letters count as no scores", Over72({16, 8, 23, 13, 28}), "abc", 0x00000000, " 0 "},
    // Slope 0 leaves 74 - 72 = 2 unscaled; slope 226 halves 8 to 4.
    {"a zero slope is not scaled",
     {{1, 80, 72.0f, 226.0f}, {2, 74, 72.0f, 0.0f}, {3, 80, 72.0f, 226.0f},
      {4, 80, 72.0f, 226.0f}, {5, 80, 72.0f, 226.0f}},
     nullptr, 0x3FF5C28F, " 5 "},
    {"scores under the rating give a negative handicap", Over72({-2, 3, -4, 0, 5}), nullptr,
     0xC075C28F, " 5 "},
    {"the worked example", WorkedExample, nullptr, 0x416978D2, " 5 "},
};

// Independent reference: every step is one operation on singles rounded once
// to the nearest single. It is formed here in double and then rounded to
// float. The products adjusted * 113 and average * 0.96 are exact in double
// (31 and 48 bits); a sum or quotient rounded to double and then to float
// equals the single rounding of the exact value, because 53 >= 2 * 24 + 2.
struct Reference {
  std::vector<float> Sorted;
  float Handicap;
};

Reference ReferenceHandicap(const GolferRecord& record, int count) {
  const int m = std::min(count, 20);
  Reference out{{}, 0.0f};
  for (int k = 1; k <= m; ++k) {
    const ScoreSlot& s = record.Slot[k];
    const float adjusted = static_cast<float>(static_cast<double>(s.Score) - s.CourseRating);
    out.Sorted.push_back(s.SlopeRating != 0.0f
                             ? static_cast<float>(static_cast<double>(adjusted) * 113.0 / s.SlopeRating)
                             : adjusted);
  }
  std::sort(out.Sorted.begin(), out.Sorted.end());
  if (m < 5) return out;
  const int lowest = m <= 16 ? (m - 3) / 2 : m - 10;
  float sum = 0.0f;
  for (int i = 0; i < lowest; ++i) sum = static_cast<float>(static_cast<double>(sum) + out.Sorted[i]);
  const float average = static_cast<float>(static_cast<double>(sum) / lowest);
  out.Handicap = static_cast<float>(static_cast<double>(average) *
                                    std::bit_cast<float>(uint32_t{0x3F75C28F}));
  return out;
}

class HandicapTest : public ProgramTest {};

// The commands' form of the computation, on the record's own slots, gives
// the handicap and count text the screens' form gives (computed is the
// record after ComputeHandicap) and leaves the shared work arrays alone.
void ExpectRecordFormSame(GolferRecord record, const GolferRecord& computed) {
  float shared[SlotCount + 1];
  for (int k = 0; k <= SlotCount; ++k) {
    Differential[k] = Adjusted[k] = shared[k] = static_cast<float>(k) + 0.25f;
  }
  FormRecordHandicap(record);
  EXPECT_EQ(Bits(record.Handicap), Bits(computed.Handicap)) << "the record's own form";
  EXPECT_EQ(FieldText(record.TotalScores), FieldText(computed.TotalScores)) << "the record's own form";
  for (int k = 0; k <= SlotCount; ++k) {
    ASSERT_EQ(Bits(Differential[k]), Bits(shared[k])) << "the shared work arrays, " << k;
    ASSERT_EQ(Bits(Adjusted[k]), Bits(shared[k])) << "the shared work arrays, " << k;
  }
}

TEST_F(HandicapTest, FixedCases) {
  for (const FixedCase& c : FixedCases) {
    SCOPED_TRACE(c.Name);
    GolferRecord record = MakeGolfer("CASE", "Case", "Test", c.Scores);
    if (c.TotalScores != nullptr) SetField(record.TotalScores, c.TotalScores);
    record.Handicap = 99.0f;  // must be overwritten, also with 0
    const GolferRecord given = record;
    LoadWorkArrays(record);
    ComputeHandicap(record);
    EXPECT_EQ(Bits(record.Handicap), c.HandicapBits) << record.Handicap;
    EXPECT_EQ(FieldText(record.TotalScores), c.StoredTotal);
    ExpectRecordFormSame(given, record);
  }
}

TEST_F(HandicapTest, WorkedExampleShowsOnTheCard) {
  GolferRecord record = MakeGolfer("SMITH", "Smith", "John", WorkedExample);
  LoadWorkArrays(record);
  ComputeHandicap(record);
  EXPECT_EQ(Bits(record.Handicap), 0x416978D2u);
  EXPECT_EQ(Cells(7, 66, 4), "14.6");
  EXPECT_EQ(Cells(8, 7, 41), "(7) Handicap is based on 1 lowest scores.");
  // The record is not saved by the computation.
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

// A tiny slope makes the differential overflow the single range: it becomes
// infinity, as IEEE rounding gives, and the card still shows.
TEST_F(HandicapTest, ADifferentialBeyondTheSingleRangeBecomesInfinity) {
  std::vector<FixtureScore> scores(5, FixtureScore{1, 200, 70.0f, 1e-40f});
  GolferRecord record = MakeGolfer("TINY", "Tiny", "Slope", scores);
  LoadWorkArrays(record);
  ComputeHandicap(record);
  EXPECT_EQ(Bits(Differential[1]), 0x7F800000u);
  EXPECT_EQ(Bits(record.Handicap), 0x7F800000u);
  EXPECT_EQ(Cells(7, 66, 4), " Inf");
}

// Pseudo-random golfers of every count from 0 to 22 against the reference,
// with ratings in tenths, whole and half slopes, zero slopes and ties.
TEST_F(HandicapTest, MatchesTheReferenceBitForBit) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 600; ++round) {
    const int count = static_cast<int>(next(23));
    std::vector<FixtureScore> scores;
    for (int k = 0; k < std::min(count, 20); ++k) {
      const float rating = static_cast<float>(600 + next(250)) / 10.0f;
      float slope = static_cast<float>(55 + next(101));
      if (next(4) == 0) slope += 0.5f;
      if (next(20) == 0) slope = 0.0f;
      scores.push_back({static_cast<int16_t>(k), static_cast<int16_t>(55 + next(90)), rating, slope});
    }
    GolferRecord record = MakeGolfer("R", "R", "R", scores);
    SetTotalScores(record, count);
    const GolferRecord given = record;
    LoadWorkArrays(record);
    const Reference want = ReferenceHandicap(record, count);
    ComputeHandicap(record);

    SCOPED_TRACE("round " + std::to_string(round) + ", count " + std::to_string(count));
    ASSERT_EQ(Bits(record.Handicap), Bits(want.Handicap))
        << record.Handicap << " vs " << want.Handicap;
    for (std::size_t i = 0; i < want.Sorted.size(); ++i) {
      ASSERT_EQ(Bits(Differential[i + 1]), Bits(want.Sorted[i])) << "differential " << i + 1;
    }
    ExpectRecordFormSame(given, record);
  }
}

TEST_F(HandicapTest, LowestCountTable) {
  const int16_t expected[][2] = {{-1, 0}, {0, 0},  {4, 0},   {5, 1},   {6, 1},   {7, 2},
                                 {8, 2},  {9, 3},  {10, 3},  {11, 4},  {12, 4},  {13, 5},
                                 {14, 5}, {15, 6}, {16, 6},  {17, 7},  {18, 8},  {19, 9},
                                 {20, 10}, {21, 10}, {999, 10}, {32767, 10}};
  for (const auto& e : expected) EXPECT_EQ(LowestCount(e[0]), e[1]) << "count " << e[0];
}

}  // namespace
