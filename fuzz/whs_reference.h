#pragma once
// A plain reference for WhsDifferential: the text std::to_chars writes for
// the rating and the slope read as exact fractions of big integers, and the
// differential checked against them with nothing but multiplication and
// comparison. Slow and simple on purpose; it shares no code with
// handicap/whs.cpp. Header only: the fuzz target, the all-cores run and the
// unit tests share it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "handicap/whs.h"

// A signed integer of any size: sign and magnitude, 32-bit limbs least
// significant first, no leading zero limbs; zero is not negative.
struct WhsRefInt {
  bool Negative = false;
  std::vector<uint32_t> Limbs;
};

inline void WhsRefTrim(WhsRefInt& a) {
  while (!a.Limbs.empty() && a.Limbs.back() == 0) a.Limbs.pop_back();
  if (a.Limbs.empty()) a.Negative = false;
}

inline WhsRefInt WhsRefFrom(int64_t v) {
  WhsRefInt a;
  a.Negative = v < 0;
  uint64_t m = v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
  for (; m != 0; m >>= 32) a.Limbs.push_back(static_cast<uint32_t>(m));
  return a;
}

// Compares magnitudes: -1, 0 or 1.
inline int WhsRefCompareMagnitude(const WhsRefInt& a, const WhsRefInt& b) {
  if (a.Limbs.size() != b.Limbs.size()) return a.Limbs.size() < b.Limbs.size() ? -1 : 1;
  for (std::size_t i = a.Limbs.size(); i-- > 0;) {
    if (a.Limbs[i] != b.Limbs[i]) return a.Limbs[i] < b.Limbs[i] ? -1 : 1;
  }
  return 0;
}

inline bool WhsRefLess(const WhsRefInt& a, const WhsRefInt& b) {
  if (a.Negative != b.Negative) return a.Negative;
  const int c = WhsRefCompareMagnitude(a, b);
  return a.Negative ? c > 0 : c < 0;
}

inline WhsRefInt WhsRefAdd(const WhsRefInt& a, const WhsRefInt& b) {
  WhsRefInt r;
  if (a.Negative == b.Negative) {
    r.Negative = a.Negative;
    uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.Limbs.size(), b.Limbs.size()) || carry != 0; ++i) {
      const uint64_t s = carry + (i < a.Limbs.size() ? a.Limbs[i] : 0) + (i < b.Limbs.size() ? b.Limbs[i] : 0);
      r.Limbs.push_back(static_cast<uint32_t>(s));
      carry = s >> 32;
    }
  } else {
    // The larger magnitude less the smaller, with the larger's sign.
    const bool aLarger = WhsRefCompareMagnitude(a, b) >= 0;
    const WhsRefInt& big = aLarger ? a : b;
    const WhsRefInt& small = aLarger ? b : a;
    r.Negative = big.Negative;
    int64_t borrow = 0;
    for (std::size_t i = 0; i < big.Limbs.size(); ++i) {
      int64_t d = static_cast<int64_t>(big.Limbs[i]) - (i < small.Limbs.size() ? small.Limbs[i] : 0) - borrow;
      borrow = d < 0;
      if (d < 0) d += int64_t{1} << 32;
      r.Limbs.push_back(static_cast<uint32_t>(d));
    }
  }
  WhsRefTrim(r);
  return r;
}

inline WhsRefInt WhsRefNegate(WhsRefInt a) {
  if (!a.Limbs.empty()) a.Negative = !a.Negative;
  return a;
}

inline WhsRefInt WhsRefMultiply(const WhsRefInt& a, const WhsRefInt& b) {
  WhsRefInt r;
  r.Limbs.assign(a.Limbs.size() + b.Limbs.size(), 0);
  for (std::size_t i = 0; i < a.Limbs.size(); ++i) {
    uint64_t carry = 0;
    for (std::size_t j = 0; j < b.Limbs.size() || carry != 0; ++j) {
      const uint64_t p = r.Limbs[i + j] + carry + (j < b.Limbs.size() ? uint64_t{a.Limbs[i]} * b.Limbs[j] : 0);
      r.Limbs[i + j] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
  }
  r.Negative = a.Negative != b.Negative;
  WhsRefTrim(r);
  return r;
}

// A decimal text as a fraction Numerator / Denominator, Denominator a power
// of ten. Any number of digits; an optional sign and exponent.
struct WhsRefFraction {
  WhsRefInt Numerator;
  WhsRefInt Denominator;
};

inline bool WhsRefParse(const std::string& text, WhsRefFraction& f) {
  const WhsRefInt ten = WhsRefFrom(10);
  f = {WhsRefFrom(0), WhsRefFrom(1)};
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  i += negative;
  int scale = 0, digits = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return false;
    f.Numerator = WhsRefAdd(WhsRefMultiply(f.Numerator, ten), WhsRefFrom(text[i] - '0'));
    scale -= point;
    ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size()) {
    const char* first = text.data() + i + 1;
    if (first < text.data() + text.size() && *first == '+') ++first;
    int power = 0;
    const auto read = std::from_chars(first, text.data() + text.size(), power);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
    scale += power;
  }
  for (; scale > 0; --scale) f.Numerator = WhsRefMultiply(f.Numerator, ten);
  for (; scale < 0; ++scale) f.Denominator = WhsRefMultiply(f.Denominator, ten);
  if (negative) f.Numerator = WhsRefNegate(f.Numerator);
  return true;
}

inline std::string WhsRefText(float value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// What WhsDifferential must give for these numbers: Found, and then Tenths.
// From the definition: no course data for a slope not above 0 or not finite
// or a rating below 0 or not finite; pcc from -WhsPccLimit to WhsPccLimit;
// with rating = rn / rd and slope = sn / sd, the differential
//   floor(1130 (score - pcc - rating) / slope + 1/2) = floor(N / D),
//   N = 2260 (score - pcc) rd sd - 2260 rn sd + sn rd, D = 2 sn rd > 0,
// given while its magnitude is below WhsDifferentialLimit. The quotient is
// not computed: t is the one with t D <= N < (t + 1) D, searched for about a
// guess in long double arithmetic, with steps doubling, then halving.
struct WhsRefResult {
  bool Found;
  int64_t Tenths;
};

inline WhsRefResult WhsReferenceDifferential(int16_t score, float rating, float slope, int pcc) {
  if (pcc < -WhsPccLimit || pcc > WhsPccLimit) return {false, 0};
  if (!std::isfinite(rating) || rating < 0 || !std::isfinite(slope) || !(slope > 0)) return {false, 0};
  WhsRefFraction r, s;
  if (!WhsRefParse(WhsRefText(rating), r) || !WhsRefParse(WhsRefText(slope), s)) return {false, 0};
  const WhsRefInt k2260 = WhsRefFrom(2260);
  const WhsRefInt net = WhsRefFrom(int64_t{score} - pcc);
  const WhsRefInt n = WhsRefAdd(
      WhsRefAdd(WhsRefMultiply(WhsRefMultiply(k2260, net), WhsRefMultiply(r.Denominator, s.Denominator)),
                WhsRefNegate(WhsRefMultiply(WhsRefMultiply(k2260, r.Numerator), s.Denominator))),
      WhsRefMultiply(s.Numerator, r.Denominator));
  const WhsRefInt d = WhsRefMultiply(WhsRefFrom(2), WhsRefMultiply(s.Numerator, r.Denominator));
  // floor(N / D) >= L exactly when N >= L D; <= -L exactly when N < (1 - L) D.
  if (!WhsRefLess(n, WhsRefMultiply(WhsRefFrom(WhsDifferentialLimit), d)) ||
      WhsRefLess(n, WhsRefMultiply(WhsRefFrom(1 - WhsDifferentialLimit), d))) {
    return {false, 0};
  }
  // t D <= N holds for every t up to the one sought, and for no other; it
  // holds at 1 - L and not at L.
  const auto atOrBelow = [&](int64_t t) { return !WhsRefLess(n, WhsRefMultiply(WhsRefFrom(t), d)); };
  const long double limit = static_cast<long double>(WhsDifferentialLimit);
  const long double guess = std::floor(
      1130.0L * (static_cast<long double>(score) - pcc - std::strtold(WhsRefText(rating).c_str(), nullptr)) /
          std::strtold(WhsRefText(slope).c_str(), nullptr) +
      0.5L);
  // Clamped (a NaN guess taken as 0) before it is converted.
  const int64_t g = guess >= 1 - limit && guess <= limit - 1 ? static_cast<int64_t>(guess) : 0;
  int64_t below, above;  // atOrBelow(below), not atOrBelow(above)
  if (atOrBelow(g)) {
    below = g;
    above = g + 1;
    for (int64_t step = 2; atOrBelow(above); step *= 2) {
      below = above;
      above = std::min(g + step, WhsDifferentialLimit);
    }
  } else {
    above = g;
    below = g - 1;
    for (int64_t step = 2; !atOrBelow(below); step *= 2) {
      above = below;
      below = std::max(g - step, 1 - WhsDifferentialLimit);
    }
  }
  while (above - below > 1) {
    const int64_t middle = below + (above - below) / 2;
    (atOrBelow(middle) ? below : above) = middle;
  }
  return {true, below};
}
