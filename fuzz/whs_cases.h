#pragma once
// Golfer records for holding the two ways of the WHS index equal and each
// differential to the reference of whs_reference.h, made from a stream of
// bytes (a fuzzer's input or a seeded generator's): ratings and slopes of
// real courses, exact ties of the differential on the decimals and the
// singles either side of them, decimal exponents at the edges of the 128-bit
// arithmetic's range, differentials about the limit, zeros, denormals, NaNs,
// infinities, negatives and any bits at all. Header only: the fuzz target,
// the all-cores run and the unit tests share it.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "handicap/whs.h"
#include "store/record.h"
#include "whs_reference.h"

struct WhsCaseBytes {
  const uint8_t* Data;
  std::size_t Size;
  std::size_t Pos;
};

// The next byte; zeros once the bytes run out.
inline uint8_t WhsCaseByte(WhsCaseBytes& in) { return in.Pos < in.Size ? in.Data[in.Pos++] : 0; }

inline uint32_t WhsCaseWord(WhsCaseBytes& in) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w = (w << 8) | WhsCaseByte(in);
  return w;
}

// A single one ulp up or down, or as it is, by the byte's choice.
inline float WhsCaseNudge(float value, uint8_t choice) {
  if (choice % 3 == 1) return std::nextafter(value, INFINITY);
  if (choice % 3 == 2) return std::nextafter(value, -INFINITY);
  return value;
}

// A positive single with mantissa bits from the word and the value's
// exponent (as m * 2^e, m of 24 bits) e.
inline float WhsCaseAtExponent(uint32_t word, int e) {
  return std::ldexp(static_cast<float>((word & 0x7FFFFF) | 0x800000), e);
}

// The single nearest digits x 10^exponent.
inline float WhsCaseDecimal(uint32_t digits, int exponent) {
  const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
  float value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

inline float WhsCaseOdd(WhsCaseBytes& in) {
  switch (WhsCaseByte(in) % 8) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return std::bit_cast<float>(WhsCaseWord(in) & 0x7FFFFF);  // denormal
    case 3: return NAN;
    case 4: return INFINITY;
    case 5: return -static_cast<float>(WhsCaseByte(in));
    case 6: return std::bit_cast<float>(0x7F7FFFFFu);  // the largest single
    default: return std::bit_cast<float>(WhsCaseWord(in));
  }
}

// A slot of one of the kinds below, the kind from the byte taken modulo
// kinds (5: real courses and ties only; 9: all).
inline void WhsCaseSlot(WhsCaseBytes& in, ScoreSlot& slot, int kinds) {
  const int kind = WhsCaseByte(in) % kinds;
  slot.ScoreDate = static_cast<int16_t>(WhsCaseByte(in));
  slot.Score = static_cast<int16_t>(60 + WhsCaseByte(in) % 80);
  switch (kind) {
    case 0:
    case 1:
    case 2: {
      // A real course: a rating in tenths, a slope whole or with a half,
      // now and then a hair off. Decimals of at most seven digits, so the
      // singles stand for them.
      slot.CourseRating = static_cast<float>(600 + WhsCaseByte(in) % 200) / 10.0f;
      const uint8_t b = WhsCaseByte(in);
      slot.SlopeRating = static_cast<float>(55 + b % 101) + (b >= 202 ? 0.5f : 0.0f);
      if (kind == 2) slot.CourseRating = WhsCaseNudge(slot.CourseRating, WhsCaseByte(in));
      break;
    }
    case 3:
    case 4: {
      // An exact tie on the decimals: 1130 (score - rating) / slope = t +
      // 1/2 for a slope of m / 5 (two m tenths) and rating = score - j m /
      // 100, j odd, as (2t + 1) = 113 j; or at slope 113, rating = score -
      // (2t + 1) / 20. Then either number nudged one ulp, or neither.
      const uint8_t b = WhsCaseByte(in);
      int hundredths;  // score - rating
      if (b < 192) {
        const int m = 275 + WhsCaseByte(in) % 501;  // slopes 55.0 to 155.0
        const int j = 2 * (b % 8) - 7;
        slot.SlopeRating = static_cast<float>(2 * m) / 10.0f;
        hundredths = j * m;
      } else {
        slot.SlopeRating = 113.0f;
        hundredths = 5 * (2 * (static_cast<int>(WhsCaseByte(in)) - 128) + 1);
      }
      slot.CourseRating = static_cast<float>(slot.Score * 100 - hundredths) / 100.0f;
      const uint8_t nudge = WhsCaseByte(in);
      if (nudge % 2 == 0) slot.CourseRating = WhsCaseNudge(slot.CourseRating, nudge / 2);
      else slot.SlopeRating = WhsCaseNudge(slot.SlopeRating, nudge / 2);
      break;
    }
    case 5: {
      // Decimal exponents about the 128-bit range's ends, -12 and 12, with
      // up to nine digits (more than a single holds, so the decimals are the
      // singles' own).
      const uint8_t e = WhsCaseByte(in);
      const int re = (e & 1 ? 12 : -12) + static_cast<int>((e >> 1) % 5) - 2;
      const int se = (e & 8 ? 12 : -12) + static_cast<int>((e >> 4) % 5) - 2;
      slot.CourseRating = WhsCaseDecimal(WhsCaseWord(in) % 1000000000, re);
      slot.SlopeRating = WhsCaseDecimal(WhsCaseWord(in) % 1000000000, se);
      break;
    }
    case 6:  // any score, any exponent, small or beyond a course's
      slot.Score = static_cast<int16_t>(WhsCaseWord(in));
      slot.CourseRating = WhsCaseAtExponent(WhsCaseWord(in), static_cast<int>(WhsCaseByte(in) % 120) - 80);
      slot.SlopeRating = WhsCaseAtExponent(WhsCaseWord(in), static_cast<int>(WhsCaseByte(in) % 120) - 80);
      break;
    case 8: {
      // A differential about WhsDifferentialLimit: at a slope of 10^-12 or
      // 10^-13, 1130 x 10^12 x 63.77 is just beyond it, 63.76 just within;
      // the score and rating some tenths and hundredths either side.
      const bool wide = WhsCaseByte(in) % 2;
      const int hundredths = (wide ? 637 : 6376) + static_cast<int>(WhsCaseByte(in) % 5) - 2;
      const bool negative = WhsCaseByte(in) % 2;
      slot.SlopeRating = wide ? 1e-13f : 1e-12f;
      slot.Score = static_cast<int16_t>(negative ? 0 : (hundredths + 99) / 100);
      slot.CourseRating = static_cast<float>(negative ? hundredths : slot.Score * 100 - hundredths) / 100.0f;
      break;
    }
    default:
      slot.CourseRating = WhsCaseByte(in) % 2 ? WhsCaseOdd(in) : 72.0f;
      slot.SlopeRating = WhsCaseByte(in) % 2 ? WhsCaseOdd(in) : 113.0f;
      break;
  }
}

// A record of 20 filled slots with a count of -2 to 25, mostly 20. Half the
// records hold real courses and ties only, a quarter these and now and then
// one of the other kinds, a quarter slots of every kind: one slot with a
// differential beyond the limit hands the whole record to the wide way.
inline GolferRecord WhsCaseRecord(WhsCaseBytes& in) {
  GolferRecord record{};
  const uint8_t c = WhsCaseByte(in);
  const int count = c < 128 ? 20 : static_cast<int>(c % 28) - 2;
  SetTotalScores(record, count);
  const uint8_t mix = WhsCaseByte(in) % 4;
  for (int k = 1; k <= SlotCount; ++k) {
    if (mix <= 1) {
      WhsCaseSlot(in, record.Slot[k], 5);
    } else if (mix == 2) {
      // Now and then one of kinds 5 to 8 among the real ones.
      const bool odd = WhsCaseByte(in) % 8 == 0;
      WhsCaseSlot(in, record.Slot[k], odd ? 9 : 5);
    } else {
      WhsCaseSlot(in, record.Slot[k], 9);
    }
  }
  return record;
}

// Both ways of the WHS index on one record. They agree when the quick way
// does not cover the record (it hands it to the wide one), or finds an index
// exactly when the wide way does, and the same tenths.
struct WhsWays {
  bool Covered;
  bool WideFound;
  int Wide;
  bool QuickFound;
  int Quick;
  bool Agree() const { return !Covered || (QuickFound == WideFound && (!WideFound || Quick == Wide)); }
};

inline WhsWays CompareWhsWays(const GolferRecord& record) {
  WhsWays ways{false, false, 0, false, 0};
  ways.WideFound = WhsHandicapIndexWide(record, ways.Wide);
  ways.QuickFound = WhsHandicapIndexQuick(record, ways.Quick, ways.Covered);
  return ways;
}

// Each filled slot's WhsDifferential, at a playing conditions calculation
// from the bytes (half the time 0, else any of -101 to 101), against the
// reference. The first that differs, described; empty when none does.
inline std::string WhsSlotsAgainstReference(const GolferRecord& record, WhsCaseBytes& in) {
  for (int k = 1; k <= SlotCount; ++k) {
    const ScoreSlot& slot = record.Slot[k];
    const uint8_t b = WhsCaseByte(in);
    const int pcc = b < 128 ? 0 : static_cast<int>(WhsCaseByte(in) % 203) - 101;
    int64_t tenths = 0;
    const bool found = WhsDifferential(slot.Score, slot.CourseRating, slot.SlopeRating, pcc, tenths);
    const WhsRefResult ref = WhsReferenceDifferential(slot.Score, slot.CourseRating, slot.SlopeRating, pcc);
    if (found == ref.Found && (!found || tenths == ref.Tenths)) continue;
    return "slot " + std::to_string(k) + ": score " + std::to_string(slot.Score) + " rating " +
           WhsRefText(slot.CourseRating) + " slope " + WhsRefText(slot.SlopeRating) + " pcc " + std::to_string(pcc) +
           ": " + (found ? std::to_string(tenths) : "none") + " tenths, the reference " +
           (ref.Found ? std::to_string(ref.Tenths) : "none");
  }
  return "";
}
