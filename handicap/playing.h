#pragma once
// Course and playing handicaps (Rule 6.1a and Appendix C of the Rules of
// Handicapping), in exact arithmetic on the decimals of the tee set.
//
// How the Rules are read here: the course handicap, index x slope / 113 +
// (course rating - par), is kept unrounded; the playing handicap is that
// unrounded value x the allowance, rounded once. "Rounded to the nearest
// whole number, .5 upwards" is taken on the number line, towards plus
// infinity, for a plus handicap as for any other: -2.5 (a plus 2.5) gives
// -2, shown +2; -0.5 gives 0. It is the rounding the differentials take
// (handicap/whs.h: -2.05 gives -2.0).
#include <cstdint>
#include <string>
#include <string_view>

// A decimal as typed: Digits x 10^-Places ("71.1" is 711 and 1).
struct TypedDecimal {
  int64_t Digits = 0;
  int Places = 0;
};
constexpr int TypedDecimalPlaces = 6;

// Reads digits with at most one point and at most TypedDecimalPlaces
// digits after it ("71", "71.1", "71.", ".5"; no sign, no exponent, no
// blanks), and at most nine digits before it once leading zeros are
// left out. false for anything else.
bool ReadTypedDecimal(std::string_view text, TypedDecimal& value);
// low <= value <= high.
bool TypedDecimalWithin(const TypedDecimal& value, int low, int high);

// The largest allowance, a whole percent.
constexpr int FullAllowance = 100;

// The course handicap (index x slope / 113 + rating - par, index in
// tenths) and the playing handicap (that x allowance / 100), each rounded
// to the nearest whole number with a half going up. allowance is a whole
// percent 1 to FullAllowance; slope and rating as ReadTypedDecimal gives
// them, the slope above 0. false for any other allowance or slope, and for
// a handicap beyond the range of int (no course comes near one).
bool PlayingHandicaps(int indexTenths, const TypedDecimal& slope, const TypedDecimal& rating, int par, int allowance,
                      int& course, int& playing);

// A handicap as the club reads it: "31", "0", and a plus handicap (below 0)
// as "+2".
std::string StrokesText(int strokes);
