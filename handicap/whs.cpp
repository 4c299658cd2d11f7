#include "handicap/whs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace {

// Every rounding is decided exactly on the decimals a rating and a slope
// stand for, digits x 10^exponent at most 3.4e38 with exponents from -45
// up, so a differential in tenths is a quotient of integers below 2^290.
// Those of real courses are small and take 128-bit arithmetic; the rest are
// held as 384-bit two's complement integers, limbs least significant first;
// arithmetic wraps as unsigned arithmetic does, which is exact while the
// true value fits.
constexpr int WideLimbs = 6;
struct WideInt {
  uint64_t Limb[WideLimbs];
};

WideInt WideFrom(int64_t value) {
  WideInt w;
  w.Limb[0] = static_cast<uint64_t>(value);
  for (int i = 1; i < WideLimbs; ++i) w.Limb[i] = value < 0 ? ~uint64_t{0} : 0;
  return w;
}

bool WideNegative(const WideInt& w) { return (w.Limb[WideLimbs - 1] >> 63) != 0; }

WideInt WideAdd(const WideInt& a, const WideInt& b) {
  WideInt r;
  uint64_t carry = 0;
  for (int i = 0; i < WideLimbs; ++i) {
    const uint64_t s = a.Limb[i] + b.Limb[i];
    const uint64_t t = s + carry;
    carry = static_cast<uint64_t>(s < a.Limb[i]) + static_cast<uint64_t>(t < s);
    r.Limb[i] = t;
  }
  return r;
}

WideInt WideNegate(const WideInt& a) {
  WideInt r;
  for (int i = 0; i < WideLimbs; ++i) r.Limb[i] = ~a.Limb[i];
  return WideAdd(r, WideFrom(1));
}

WideInt WideSubtract(const WideInt& a, const WideInt& b) { return WideAdd(a, WideNegate(b)); }

WideInt WideMultiply(const WideInt& a, uint32_t factor) {
  WideInt r;
  unsigned __int128 carry = 0;
  for (int i = 0; i < WideLimbs; ++i) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a.Limb[i]) * factor + carry;
    r.Limb[i] = static_cast<uint64_t>(p);
    carry = p >> 64;
  }
  return r;
}

// floor(a / d) for d > 0.
WideInt WideFloorDivide(const WideInt& a, uint64_t d) {
  const bool negative = WideNegative(a);
  const WideInt magnitude = negative ? WideNegate(a) : a;
  WideInt q;
  unsigned __int128 rest = 0;
  for (int i = WideLimbs - 1; i >= 0; --i) {
    const unsigned __int128 part = (rest << 64) | magnitude.Limb[i];
    q.Limb[i] = static_cast<uint64_t>(part / d);
    rest = part % d;
  }
  if (!negative) return q;
  // -ceil(|a| / d)
  if (rest != 0) q = WideAdd(q, WideFrom(1));
  return WideNegate(q);
}

bool WideLess(const WideInt& a, const WideInt& b) {
  const bool an = WideNegative(a), bn = WideNegative(b);
  if (an != bn) return an;
  for (int i = WideLimbs - 1; i >= 0; --i) {
    if (a.Limb[i] != b.Limb[i]) return a.Limb[i] < b.Limb[i];
  }
  return false;
}

// The value when it lies in the range of int64_t.
bool WideToInt64(const WideInt& a, int64_t& out) {
  const uint64_t fill = WideNegative(a) ? ~uint64_t{0} : 0;
  for (int i = 1; i < WideLimbs; ++i) {
    if (a.Limb[i] != fill) return false;
  }
  const auto low = static_cast<int64_t>(a.Limb[0]);
  if ((low < 0) != (fill != 0)) return false;
  out = low;
  return true;
}

constexpr uint32_t Pow10u32[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// a * 10^n, n >= 0.
WideInt WideMultiplyPow10(WideInt a, int n) {
  for (; n >= 9; n -= 9) a = WideMultiply(a, Pow10u32[9]);
  return WideMultiply(a, Pow10u32[n]);
}

// floor(a / 10^n), n >= 0; a floor of a floor by a positive whole number is
// the floor of the whole.
WideInt WideFloorDividePow10(WideInt a, int n) {
  for (; n >= 9; n -= 9) a = WideFloorDivide(a, Pow10u32[9]);
  return WideFloorDivide(a, Pow10u32[n]);
}

// A rating or slope as the decimal it stands for: Digits x 10^Exponent,
// with no trailing zeros in Digits (0 has exponent 0).
struct Decimal {
  uint64_t Digits;
  int Exponent;
};

void DropTrailingZeros(uint64_t& digits, int& exponent) {
  if (digits == 0) {
    exponent = 0;
    return;
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
}

// The decimal std::to_chars writes for value, finite and not below zero: the
// shortest text that reads back to it (whole numbers from 2^24 up written in
// full when that is no longer than the exponent form, 1000000064 rather than
// 1.00000006e+09). Most numbers typed have one decimal at most: where the
// spacing of singles is below a tenth (below 10^5), a one-decimal number
// that reads back to the value is the only such one and so the shortest, as
// in PutCsvReal. The rest from the text itself, fixed or with an exponent:
// no more than 14 characters of digits and point (the exponent form of 9
// significant digits), so the digits fit 64 bits.
bool ShortestDecimal(float value, Decimal& decimal) {
  uint64_t digits = 0;
  int exponent = 0;
  if (value == 0) {  // -0 as well, which to_chars writes with its sign
    decimal = {0, 0};
    return true;
  }
  if (value >= 0.1f && value < 100000.0f) {
    // Below 10^6, so the conversion is defined.
    const auto tenths = static_cast<uint32_t>(static_cast<double>(value) * 10.0 + 0.5);
    // Both exact in single, so the quotient is the correctly rounded tenths / 10.
    if (static_cast<float>(tenths) / 10.0f == value) {
      digits = tenths;
      exponent = -1;
      DropTrailingZeros(digits, exponent);
      decimal = {digits, exponent};
      return true;
    }
  }
  char text[48];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  if (written.ec != std::errc()) return false;
  const char* p = text;
  const char* const end = written.ptr;
  int length = 0, decimals = 0;
  bool point = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9' || ++length > 17) return false;
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    decimals += point;
  }
  if (p < end) {
    int power = 0;
    const std::from_chars_result read = std::from_chars(p + 1 + (p + 1 < end && p[1] == '+'), end, power);
    if (read.ec != std::errc() || read.ptr != end) return false;
    exponent = power;
  }
  exponent -= decimals;
  DropTrailingZeros(digits, exponent);
  decimal = {digits, exponent};
  return true;
}

// Whether the slot's numbers hold course data, and their decimals when so.
bool CourseDecimals(float rating, float slope, Decimal& r, Decimal& s) {
  if (!std::isfinite(rating) || rating < 0 || !std::isfinite(slope) || !(slope > 0)) return false;
  // Never false for such numbers; a slope above 0 is not 0 as a decimal.
  return ShortestDecimal(rating, r) && ShortestDecimal(slope, s) && s.Digits != 0;
}

// The differential in tenths, rounded to the nearest with a half going up:
// floor(1130 (net - r) / s + 1/2) = floor((2260 (net - r) + s) / (2 s)),
// every term scaled by 10^-low so that all are integers; net is the score
// less the playing conditions calculation.
WideInt WideDifferential(int net, const Decimal& r, const Decimal& s) {
  const int low = std::min({r.Exponent, s.Exponent, 0});
  const WideInt score = WideMultiplyPow10(WideFrom(net), -low);
  const WideInt rating = WideMultiplyPow10(WideFrom(static_cast<int64_t>(r.Digits)), r.Exponent - low);
  const WideInt slope = WideMultiplyPow10(WideFrom(static_cast<int64_t>(s.Digits)), s.Exponent - low);
  const WideInt numerator = WideAdd(WideMultiply(WideSubtract(score, rating), 2260), slope);
  // The divisor 2 x digits x 10^(exponent - low): by each factor in turn.
  return WideFloorDivide(WideFloorDividePow10(WideFloorDivide(numerator, s.Digits), s.Exponent - low), 2);
}

// The same in 128-bit arithmetic while both exponents lie within
// +-QuickExponent and both digits below 2^32, as for every real course (72.3
// is 723 x 10^-1, 120 is 12 x 10^1). Then low >= -12 and every exponent less
// low <= 24: the terms stay below 32868 x 10^12, 2^32 x 10^24 x 2260 and
// 2^32 x 10^24, the numerator below 2^123.
constexpr int QuickExponent = 12;
constexpr std::array<__int128, 2 * QuickExponent + 1> QuickPow10 = [] {
  std::array<__int128, 2 * QuickExponent + 1> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

bool QuickDecimals(const Decimal& r, const Decimal& s) {
  return r.Digits <= UINT32_MAX && s.Digits <= UINT32_MAX && r.Exponent >= -QuickExponent &&
         r.Exponent <= QuickExponent && s.Exponent >= -QuickExponent && s.Exponent <= QuickExponent;
}

// floor(n / d), d > 0; in 64 bits when both fit, as for every real course.
__int128 FloorDivide(__int128 n, __int128 d) {
  if (n >= INT64_MIN && n <= INT64_MAX && d <= INT64_MAX) {
    const auto n64 = static_cast<int64_t>(n), d64 = static_cast<int64_t>(d);
    return n64 / d64 - (n64 % d64 != 0 && n64 < 0);
  }
  return n / d - (n % d != 0 && n < 0);
}

enum class Outcome { Done, NoCourseData, Beyond };

Outcome DifferentialOf(int net, float rating, float slope, int64_t& tenths) {
  Decimal r, s;
  if (!CourseDecimals(rating, slope, r, s)) return Outcome::NoCourseData;
  if (QuickDecimals(r, s)) {
    const int low = std::min({r.Exponent, s.Exponent, 0});
    const __int128 score = net * QuickPow10[-low];
    const __int128 rr = r.Digits * QuickPow10[r.Exponent - low];
    const __int128 ss = s.Digits * QuickPow10[s.Exponent - low];
    const __int128 quotient = FloorDivide((score - rr) * 2260 + ss, 2 * ss);
    if (quotient >= WhsDifferentialLimit || quotient <= -WhsDifferentialLimit) return Outcome::Beyond;
    tenths = static_cast<int64_t>(quotient);
    return Outcome::Done;
  }
  int64_t wide;
  if (!WideToInt64(WideDifferential(net, r, s), wide) || wide >= WhsDifferentialLimit ||
      wide <= -WhsDifferentialLimit) {
    return Outcome::Beyond;
  }
  tenths = wide;
  return Outcome::Done;
}

// How many of n differentials count (the lowest ones) and the adjustment
// in tenths; false below three.
bool CountedDifferentials(int n, int& lowest, int& adjustment) {
  adjustment = 0;
  if (n < 3) return false;
  if (n == 3) { lowest = 1; adjustment = -20; }
  else if (n == 4) { lowest = 1; adjustment = -10; }
  else if (n == 5) { lowest = 1; }
  else if (n == 6) { lowest = 2; adjustment = -10; }
  else if (n <= 8) { lowest = 2; }
  else if (n <= 11) { lowest = 3; }
  else if (n <= 14) { lowest = 4; }
  else if (n <= 16) { lowest = 5; }
  else if (n <= 18) { lowest = 6; }
  else if (n == 19) { lowest = 7; }
  else { lowest = 8; }
  return true;
}

}  // namespace

bool WhsDifferential(int16_t score, float rating, float slope, int pcc, int64_t& tenths) {
  if (pcc < -WhsPccLimit || pcc > WhsPccLimit) return false;
  return DifferentialOf(score - pcc, rating, slope, tenths) == Outcome::Done;
}

bool WhsIndexOfDifferentials(const int64_t* tenths, int n, int& index) {
  int lowest, adjustment;
  if (n > SlotCount || !CountedDifferentials(n, lowest, adjustment)) return false;
  int64_t sorted[SlotCount];
  for (int i = 0; i < n; ++i) {
    if (tenths[i] >= WhsDifferentialLimit || tenths[i] <= -WhsDifferentialLimit) return false;
    sorted[i] = tenths[i];
  }
  std::sort(sorted, sorted + n);
  int64_t sum = 0;
  for (int i = 0; i < lowest; ++i) sum += sorted[i];
  // floor(sum / lowest + adjustment + 1/2); |2 sum| < 2^60.
  const int64_t numerator = 2 * sum + 2 * lowest * adjustment + lowest;
  const int64_t divisor = 2 * lowest;
  int64_t result = numerator / divisor;
  if (numerator % divisor != 0 && numerator < 0) --result;
  if (result > WhsIndexLimit) {
    index = WhsIndexLimit;
    return true;
  }
  if (result < INT_MIN) return false;
  index = static_cast<int>(result);
  return true;
}

int WhsDifferentialsCounted(int n) {
  int lowest, adjustment;
  return n <= SlotCount && CountedDifferentials(n, lowest, adjustment) ? lowest : 0;
}

bool WhsHandicapIndexQuick(const GolferRecord& record, int& tenths, bool& covered) {
  covered = true;
  const int m = std::min<int>(TotalScoresValue(record), SlotCount);
  int64_t differential[SlotCount];
  int n = 0;
  for (int k = 1; k <= m; ++k) {
    const ScoreSlot& slot = record.Slot[k];
    if (WhsDifferential(slot.Score, slot.CourseRating, slot.SlopeRating, 0, differential[n])) {
      ++n;
      continue;
    }
    Decimal r, s;
    if (CourseDecimals(slot.CourseRating, slot.SlopeRating, r, s)) {
      // Beyond the limit: the wide way decides.
      covered = false;
      return false;
    }
  }
  return WhsIndexOfDifferentials(differential, n, tenths);
}

bool WhsHandicapIndexWide(const GolferRecord& record, int& tenths) {
  const int m = std::min<int>(TotalScoresValue(record), SlotCount);
  WideInt differential[SlotCount];
  int n = 0;
  for (int k = 1; k <= m; ++k) {
    const ScoreSlot& slot = record.Slot[k];
    Decimal r, s;
    if (CourseDecimals(slot.CourseRating, slot.SlopeRating, r, s)) {
      differential[n++] = WideDifferential(slot.Score, r, s);
    }
  }
  int lowest, adjustment;
  if (!CountedDifferentials(n, lowest, adjustment)) return false;

  std::sort(differential, differential + n, WideLess);
  WideInt sum = WideFrom(0);
  for (int i = 0; i < lowest; ++i) sum = WideAdd(sum, differential[i]);

  // floor(sum / lowest + adjustment + 1/2) = floor((2 sum + 2 lowest adjustment + lowest) / (2 lowest))
  const WideInt numerator = WideAdd(WideAdd(sum, sum), WideFrom(2 * lowest * adjustment + lowest));
  const WideInt index = WideFloorDivide(numerator, static_cast<uint32_t>(2 * lowest));
  const WideInt cap = WideFrom(WhsIndexLimit);
  if (WideLess(cap, index)) {
    tenths = WhsIndexLimit;
    return true;
  }
  int64_t value;
  if (!WideToInt64(index, value) || value < INT_MIN) return false;
  tenths = static_cast<int>(value);
  return true;
}

bool WhsHandicapIndex(const GolferRecord& record, int& tenths) {
  bool covered;
  const bool found = WhsHandicapIndexQuick(record, tenths, covered);
  return covered ? found : WhsHandicapIndexWide(record, tenths);
}
