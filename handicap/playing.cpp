#include "handicap/playing.h"

#include <climits>

namespace {

// 10^n for 0 <= n <= TypedDecimalPlaces.
constexpr int64_t Pow10[TypedDecimalPlaces + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Read digits are below 10^(9 + TypedDecimalPlaces).
constexpr int WholeDigits = 9;

bool Sound(const TypedDecimal& value) {
  return value.Places >= 0 && value.Places <= TypedDecimalPlaces && value.Digits >= 0 &&
         value.Digits < Pow10[TypedDecimalPlaces] * 1000000000;
}

// value x 10^places, places not below its own.
__int128 Scaled(const TypedDecimal& value, int places) {
  return static_cast<__int128>(value.Digits) * Pow10[places - value.Places];
}

// floor(n / d), d > 0.
__int128 FloorDivide(__int128 n, __int128 d) {
  __int128 q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

bool ToInt(__int128 value, int& out) {
  if (value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool ReadTypedDecimal(std::string_view text, TypedDecimal& value) {
  int64_t digits = 0;
  int places = 0, whole = 0;
  bool point = false, any = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (point && ++places > TypedDecimalPlaces) return false;
    if (!point && (digits != 0 || c != '0') && ++whole > WholeDigits) return false;
    digits = digits * 10 + (c - '0');
  }
  if (!any) return false;
  value = {digits, places};
  return true;
}

bool TypedDecimalWithin(const TypedDecimal& value, int low, int high) {
  const __int128 scale = Pow10[value.Places];
  return Sound(value) && value.Digits >= low * scale && value.Digits <= high * scale;
}

bool PlayingHandicaps(int indexTenths, const TypedDecimal& slope, const TypedDecimal& rating, int par, int allowance,
                      int& course, int& playing) {
  if (allowance < 1 || allowance > FullAllowance || !Sound(slope) || !Sound(rating) || slope.Digits == 0) {
    return false;
  }
  // All in units of 10^-places: the course handicap is n / q, with
  // n = index x slope + 1130 (rating - par) and q = 1130 x 10^places (the
  // index's tenths make 113 x 10). The scaled slope and rating are below
  // 10^21, so |n| < 2^31 x 10^21 + 1130 x 10^21 and 200 |n| stays far
  // inside 128 bits.
  const int places = slope.Places > rating.Places ? slope.Places : rating.Places;
  const __int128 n = static_cast<__int128>(indexTenths) * Scaled(slope, places) +
                     1130 * (Scaled(rating, places) - static_cast<__int128>(par) * Pow10[places]);
  const __int128 q = static_cast<__int128>(1130) * Pow10[places];
  // floor(x + 1/2) for x = n / q, and for x = n allowance / (100 q).
  return ToInt(FloorDivide(2 * n + q, 2 * q), course) &&
         ToInt(FloorDivide(2 * n * allowance + 100 * q, 200 * q), playing);
}

std::string StrokesText(int strokes) {
  if (strokes >= 0) return std::to_string(strokes);
  return "+" + std::to_string(-static_cast<long long>(strokes));
}
