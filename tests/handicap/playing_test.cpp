// Course and playing handicaps in exact arithmetic on the decimals of a tee
// set, rounded once each with a half going up (towards plus infinity).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "handicap/playing.h"

namespace {

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; text that is refused
// is reported here, and the test then carries on with whatever value holds.
TypedDecimal Read(const char* text) {
  TypedDecimal value;
  EXPECT_TRUE(ReadTypedDecimal(text, value)) << text;
  return value;
}

// Each expected value worked by hand: the course handicap is
// index x slope / 113 + (rating - par), unrounded; the playing handicap is
// that x allowance / 100; each is then rounded, a half up.
TEST(PlayingHandicaps, WorkedCases) {
  // Index is in tenths, so 277 stands for 27.7, while slope and rating stay text so that they
  // reach the computation as exact decimals and never pass through a double. Working is the trace
  // shown when a case fails.
  struct Case {
    int Index;  // tenths
    const char* Slope;
    const char* Rating;
    int Par, Allowance;
    int Course, Playing;
    const char* Working;
  };
  // Rounding a half up is the floor of the value plus 0.5, for negative numbers too: -2.5 gives
  // floor(-2.0) = -2, but -2.55 gives floor(-2.05) = -3. Several rows are there to tell apart a
  // shortcut that looks right: rounding the course handicap before applying the allowance,
  // rounding halves away from zero, or summing in doubles.
  const Case cases[] = {
      {277, "129", "71.1", 72, 85, 31, 26,
       "27.7 x 129 = 3573.3, / 113 = 31.6221..., - 0.9 = 30.7221... -> 31; x 0.85 = 26.1138... -> 26"},
      {79, "129", "71.1", 72, 85, 8, 7,
       "7.9 x 129 = 1019.1, / 113 = 9.0185..., - 0.9 = 8.1185... -> 8; x 0.85 = 6.9008... -> 7"},
      {95, "113", "72.0", 72, 95, 10, 9,
       "9.5 exactly -> 10; x 0.95 = 9.025 -> 9 (the rounded 10 x 0.95 = 9.5 would give 10)"},
      {-12, "130", "73.0", 72, 95, 0, 0,
       "-1.2 x 130 = -156, / 113 = -1.3805..., + 1.0 = -0.3805... -> 0; x 0.95 = -0.3615... -> 0"},
      {-12, "130", "73.0", 72, 100, 0, 0, "-0.3805... -> 0 both"},
      {-12, "129", "71.1", 72, 85, -2, -2,
       "-1.2 x 129 = -154.8, / 113 = -1.3699..., - 0.9 = -2.2699... -> -2; x 0.85 = -1.9294... -> -2"},
      {-6, "113", "72", 72, 80, -1, 0,
       "-0.6 -> -1; x 0.8 = -0.48 -> 0 (the rounded -1 x 0.8 = -0.8 would give -1)"},
      {-25, "113", "72", 72, 100, -2, -2, "-2.5 exactly: a half up is -2, not -3"},
      {-5, "113", "72", 72, 100, 0, 0, "-0.5 exactly -> 0"},
      {-30, "113", "72", 72, 85, -3, -3, "-3.0; x 0.85 = -2.55 -> -3"},
      {-48, "113", "69.3", 72, 100, -7, -7,
       "-4.8 - 2.7 = -7.5 exactly -> -7 (in doubles the sum is -7.500000000000003, which gives -8)"},
      {113, "57", "69.8", 72, 100, 4, 4,
       "11.3 x 57 = 644.1, / 113 = 5.7, - 2.2 = 3.5 exactly -> 4 (in doubles 3.4999..., which gives 3)"},
      {113, "130", "70.5", 71, 60, 13, 8, "11.3 x 130 / 113 = 13.0, - 0.5 = 12.5 -> 13; x 0.6 = 7.5 -> 8"},
      {0, "113", "72.5", 72, 100, 1, 1, "0.5 exactly -> 1"},
      {0, "113", "72.4999", 72, 100, 0, 0, "0.4999 -> 0"},
      {0, "113", "72.5", 72, 50, 1, 0, "0.5 -> 1; x 0.5 = 0.25 -> 0"},
      {277, "129.0", "71.10", 72, 85, 31, 26, "the first case with trailing zeros typed"},
      {277, "129", "71.1", 72, 1, 31, 0, "30.7221... x 0.01 = 0.307... -> 0"},
      {540, "155", "90", 27, 100, 137, 137, "54.0 x 155 = 8370, / 113 = 74.0707..., + 63 = 137.0707... -> 137"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Working);
    // No case expects INT_MIN, so a result that was never written shows up as a mismatch.
    int course = INT_MIN, playing = INT_MIN;
    ASSERT_TRUE(PlayingHandicaps(c.Index, Read(c.Slope), Read(c.Rating), c.Par, c.Allowance, course, playing));
    EXPECT_EQ(course, c.Course);
    EXPECT_EQ(playing, c.Playing);
  }
}

TEST(PlayingHandicaps, RefusedArguments) {
  int course = 7, playing = 7;
  const TypedDecimal slope = Read("129"), rating = Read("71.1");
  // The values 0 and 101 lie just outside the accepted allowances; the worked cases show 1 and 100
  // being taken.
  for (int allowance : {0, -5, 101}) {
    EXPECT_FALSE(PlayingHandicaps(277, slope, rating, 72, allowance, course, playing)) << allowance;
  }
  // The allowance is a good one here, so the refusal can only come from the zero slope.
  EXPECT_FALSE(PlayingHandicaps(277, Read("0"), rating, 72, 95, course, playing));
  // The lowest index an int holds on the steepest slope a decimal can be:
  // -214748364.8 x 999999999.999999 / 113 lies far beyond an int.
  EXPECT_FALSE(PlayingHandicaps(INT_MIN, Read("999999999.999999"), rating, 72, 95, course, playing));
  // On a real slope it is within: -214748364.8 x 155 = -33285996544, / 113
  // = -294566341.0973..., - 0.9 = -294566341.9973... -> -294566342; x 0.95
  // = -279838024.8974... -> -279838025.
  ASSERT_TRUE(PlayingHandicaps(INT_MIN, Read("155"), rating, 72, 95, course, playing));
  // The result fits an int but the way there does not: in tenths the product is -2147483648 x 155
  // = -332859965440, so the intermediate values need more than 32 bits.
  EXPECT_EQ(course, -294566342);
  EXPECT_EQ(playing, -279838025);
}

TEST(PlayingHandicaps, TypedDecimals) {
  // Digits is the number with its point taken out and Places counts the digits after the point, so
  // 71.1 is 711 with 1 place. Digits needs 64 bits because 999999999.999999 becomes
  // 999999999999999.
  struct Case {
    const char* Text;
    bool Read;
    int64_t Digits;
    int Places;
  };
  // Nine digits before the point and six after it are accepted, one more of either is refused.
  // Trailing zeros stay in the result, leading ones vanish: "0071.10" gives 7110 with 2 places. A
  // point needs a digit on at least one side.
  const Case cases[] = {
      {"71.1", true, 711, 1},     {"129", true, 129, 0},      {"71.", true, 71, 0},
      {".5", true, 5, 1},         {"0071.10", true, 7110, 2}, {"72.123456", true, 72123456, 6},
      {"999999999", true, 999999999, 0},
      {"72.1234567", false, 0, 0}, {"1000000000", false, 0, 0}, {"", false, 0, 0},
      {".", false, 0, 0},         {"-71", false, 0, 0},       {"+71", false, 0, 0},
      {"71.1.1", false, 0, 0},    {"1e2", false, 0, 0},       {" 71", false, 0, 0},
      {"7l.1", false, 0, 0},      {"71,1", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TypedDecimal value{-1, -1};
    ASSERT_EQ(ReadTypedDecimal(c.Text, value), c.Read);
    // The zeros in the refused rows only fill the fields and are not compared.
    if (!c.Read) continue;
    EXPECT_EQ(value.Digits, c.Digits);
    EXPECT_EQ(value.Places, c.Places);
  }
  struct Range {
    const char* Text;
    bool Within;  // 40 to 90
  };
  // Both ends belong to the range, and the nearest values outside it at six places do not:
  // 39.999999 is 39999999 millionths against 40000000 for the lower end. "90.000" shows that extra
  // places do not change the outcome.
  const Range ranges[] = {{"40", true},    {"39.999999", false}, {"90", true},     {"90.000001", false},
                          {"90.000", true}, {"40.0", true},       {"0", false},     {"89.9", true}};
  for (const Range& r : ranges) EXPECT_EQ(TypedDecimalWithin(Read(r.Text), 40, 90), r.Within) << r.Text;
}

TEST(PlayingHandicaps, StrokesText) {
  EXPECT_EQ(StrokesText(31), "31");
  EXPECT_EQ(StrokesText(0), "0");
  EXPECT_EQ(StrokesText(-2), "+2");
  // The positive counterpart, 2147483648, is one more than INT_MAX, so negating the value as an
  // int would overflow.
  EXPECT_EQ(StrokesText(INT_MIN), "+2147483648");
}

}  // namespace
