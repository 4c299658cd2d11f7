#include "handicap/whs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

namespace {

// Every rounding is decided on exact values: a single is m * 2^e exactly
// (m < 2^24, -149 <= e <= 104), so a differential in tenths is a quotient of
// integers below 2^300. They are held as 384-bit two's complement integers,
// limbs least significant first; arithmetic wraps as unsigned arithmetic
// does, which is exact while the true value fits.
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

// a * 2^n, 0 <= n < 384.
WideInt WideShiftLeft(const WideInt& a, int n) {
  WideInt r = WideFrom(0);
  const int whole = n / 64, bits = n % 64;
  for (int i = WideLimbs - 1; i >= whole; --i) {
    uint64_t v = a.Limb[i - whole] << bits;
    if (bits != 0 && i - whole - 1 >= 0) v |= a.Limb[i - whole - 1] >> (64 - bits);
    r.Limb[i] = v;
  }
  return r;
}

// floor(a / 2^n), 0 <= n < 384: the arithmetic shift.
WideInt WideShiftRight(const WideInt& a, int n) {
  const uint64_t fill = WideNegative(a) ? ~uint64_t{0} : 0;
  WideInt r;
  const int whole = n / 64, bits = n % 64;
  for (int i = 0; i < WideLimbs; ++i) {
    const int from = i + whole;
    const uint64_t low = from < WideLimbs ? a.Limb[from] : fill;
    const uint64_t high = from + 1 < WideLimbs ? a.Limb[from + 1] : fill;
    r.Limb[i] = bits == 0 ? low : (low >> bits) | (high << (64 - bits));
  }
  return r;
}

// floor(a / d) for d > 0.
WideInt WideFloorDivide(const WideInt& a, uint32_t d) {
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

// The value when it lies in the range of int.
bool WideToInt(const WideInt& a, int& out) {
  const uint64_t fill = WideNegative(a) ? ~uint64_t{0} : 0;
  for (int i = 1; i < WideLimbs; ++i) {
    if (a.Limb[i] != fill) return false;
  }
  const auto low = static_cast<int64_t>(a.Limb[0]);
  if ((low < 0) != (fill != 0) || low < INT_MIN || low > INT_MAX) return false;
  out = static_cast<int>(low);
  return true;
}

// A finite single that is not negative, as mantissa * 2^exponent.
bool ExactParts(float value, uint32_t& mantissa, int& exponent) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t field = (bits >> 23) & 0xFF;
  if (field == 0xFF) return false;                           // NaN, infinities
  if ((bits >> 31) != 0 && (bits & 0x7FFFFFFF) != 0) return false;  // below zero
  mantissa = bits & 0x7FFFFF;
  if (field == 0) {
    exponent = -149;
  } else {
    mantissa |= 0x800000;
    exponent = static_cast<int>(field) - 150;
  }
  return true;
}

// The differential (113 / slope) x (score - rating) in tenths, rounded to
// the nearest tenth with a half going up: floor(1130 (s - r) / slope + 1/2)
// = floor((2260 (s - r) + slope) / (2 slope)), every term scaled by 2^-low
// so that all are integers.
bool DifferentialTenths(const ScoreSlot& slot, WideInt& tenths) {
  uint32_t rm, sm;
  int re, se;
  if (!ExactParts(slot.CourseRating, rm, re) || !ExactParts(slot.SlopeRating, sm, se) || sm == 0) {
    return false;
  }
  const int low = std::min({re, se, 0});
  const WideInt score = WideShiftLeft(WideFrom(slot.Score), -low);
  const WideInt rating = WideShiftLeft(WideFrom(rm), re - low);
  const WideInt slope = WideShiftLeft(WideFrom(sm), se - low);
  const WideInt numerator = WideAdd(WideMultiply(WideSubtract(score, rating), 2260), slope);
  // The divisor 2 * sm * 2^(se - low): by sm first, then the power of two;
  // floor of a floor by a positive whole number is the floor of the whole.
  tenths = WideShiftRight(WideFloorDivide(numerator, sm), se - low + 1);
  return true;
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

// The same differential in 128-bit arithmetic, for the singles of every real
// course: exponents from QuickLow to QuickHigh (values up to 2^48), a zero
// rating at any. With low >= -64 and every exponent minus low <= 88 the
// terms stay below 2^15 * 2^64, 2^24 * 2^88 * 2260 and 2^112, the numerator
// below 2^125: exact in a signed 128-bit integer. A differential of 2^56
// tenths or more is left to the wide arithmetic too, so that the sum of
// eight, doubled, stays within 64 bits. Quick::NoCourseData when the slot
// holds none, Quick::Beyond when the wide arithmetic must decide.
constexpr int QuickLow = -64;
constexpr int QuickHigh = 24;
constexpr int64_t QuickLimit = int64_t{1} << 56;
enum class Quick { Done, NoCourseData, Beyond };

Quick QuickDifferentialTenths(const ScoreSlot& slot, int64_t& tenths) {
  uint32_t rm, sm;
  int re, se;
  if (!ExactParts(slot.CourseRating, rm, re) || !ExactParts(slot.SlopeRating, sm, se) || sm == 0) {
    return Quick::NoCourseData;
  }
  if (rm == 0) re = 0;
  if (re < QuickLow || re > QuickHigh || se < QuickLow || se > QuickHigh) return Quick::Beyond;
  const int low = std::min({re, se, 0});
  const __int128 score = static_cast<__int128>(slot.Score) * (__int128{1} << -low);
  const __int128 rating = __int128{rm} << (re - low);
  const __int128 slope = __int128{sm} << (se - low);
  const __int128 numerator = (score - rating) * 2260 + slope;
  const __int128 divisor = 2 * slope;
  __int128 quotient = numerator / divisor;
  // Division truncates towards 0; the floor is one lower below 0.
  if (numerator % divisor != 0 && numerator < 0) --quotient;
  if (quotient >= QuickLimit || quotient <= -QuickLimit) return Quick::Beyond;
  tenths = static_cast<int64_t>(quotient);
  return Quick::Done;
}

}  // namespace

bool WhsIndexOfDifferentials(const int64_t* tenths, int n, int& index) {
  int lowest, adjustment;
  if (n > SlotCount || !CountedDifferentials(n, lowest, adjustment)) return false;
  int64_t sorted[SlotCount];
  std::copy(tenths, tenths + n, sorted);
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
  const int16_t count = TotalScoresValue(record);
  const int m = std::min<int>(count, SlotCount);
  int64_t differential[SlotCount];
  int n = 0;
  for (int k = 1; k <= m; ++k) {
    const Quick done = QuickDifferentialTenths(record.Slot[k], differential[n]);
    if (done == Quick::Beyond) {
      covered = false;
      return false;
    }
    if (done == Quick::Done) ++n;
  }
  return WhsIndexOfDifferentials(differential, n, tenths);
}

bool WhsHandicapIndexWide(const GolferRecord& record, int& tenths) {
  const int16_t count = TotalScoresValue(record);
  const int m = std::min<int>(count, SlotCount);
  WideInt differential[SlotCount];
  int n = 0;
  for (int k = 1; k <= m; ++k) {
    if (DifferentialTenths(record.Slot[k], differential[n])) ++n;
  }
  int lowest, adjustment;
  if (!CountedDifferentials(n, lowest, adjustment)) return false;

  std::sort(differential, differential + n, WideLess);
  WideInt sum = WideFrom(0);
  for (int i = 0; i < lowest; ++i) sum = WideAdd(sum, differential[i]);

  // floor(sum / lowest + adjustment + 1/2) = floor((2 sum + 2 lowest adjustment + lowest) / (2 lowest))
  const WideInt numerator =
      WideAdd(WideShiftLeft(sum, 1), WideFrom(2 * lowest * adjustment + lowest));
  const WideInt index = WideFloorDivide(numerator, static_cast<uint32_t>(2 * lowest));
  const WideInt cap = WideFrom(WhsIndexLimit);
  if (WideLess(cap, index)) {
    tenths = WhsIndexLimit;
    return true;
  }
  return WideToInt(index, tenths);
}

bool WhsHandicapIndex(const GolferRecord& record, int& tenths) {
  bool covered;
  const bool found = WhsHandicapIndexQuick(record, tenths, covered);
  return covered ? found : WhsHandicapIndexWide(record, tenths);
}
