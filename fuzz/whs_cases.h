#pragma once
// Golfer records for holding the two ways of the WHS index equal, made from
// a stream of bytes (a fuzzer's input or a seeded generator's): ratings and
// slopes of real courses, exact ties of the differential and the singles
// either side of them, exponents at the edges of the quick arithmetic's
// range, zeros, denormals, NaNs, infinities, negatives and any bits at all.
// Header only: the fuzz target, the all-cores run and the unit tests share it.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "handicap/whs.h"
#include "store/record.h"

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
// kinds (5: real courses and ties only).
inline void WhsCaseSlot(WhsCaseBytes& in, ScoreSlot& slot, int kinds) {
  const int kind = WhsCaseByte(in) % kinds;
  slot.ScoreDate = static_cast<int16_t>(WhsCaseByte(in));
  slot.Score = static_cast<int16_t>(60 + WhsCaseByte(in) % 80);
  switch (kind) {
    case 0:
    case 1:
    case 2: {  // a real course: a rating in tenths, a whole slope, now and then a hair off
      slot.CourseRating = static_cast<float>(600 + WhsCaseByte(in) % 200) / 10.0f;
      slot.SlopeRating = static_cast<float>(55 + WhsCaseByte(in) % 101);
      if (kind == 2) slot.CourseRating = WhsCaseNudge(slot.CourseRating, WhsCaseByte(in));
      break;
    }
    case 3:
    case 4: {
      // An exact tie: at slope q 1130 / 2^a, 1130 (score - rating) / slope
      // = t + 1/2 when rating = score - (2t + 1) q / 2^(a + 1); then either
      // number nudged one ulp, or neither.
      const int q = 1 + WhsCaseByte(in) % 15;
      const int a = WhsCaseByte(in) % 12;
      const int t = static_cast<int>(WhsCaseByte(in)) - 128;
      slot.SlopeRating = std::ldexp(static_cast<float>(q * 1130), -a);
      slot.CourseRating = static_cast<float>(slot.Score) -
                          std::ldexp(static_cast<float>((2 * t + 1) * q), -(a + 1));
      const uint8_t nudge = WhsCaseByte(in);
      if (nudge % 2 == 0) slot.CourseRating = WhsCaseNudge(slot.CourseRating, nudge / 2);
      else slot.SlopeRating = WhsCaseNudge(slot.SlopeRating, nudge / 2);
      break;
    }
    case 5: {  // exponents about the quick range's ends, -64 and 24
      const uint8_t e = WhsCaseByte(in);
      const int re = (e & 1 ? 24 : -64) + static_cast<int>((e >> 1) % 5) - 2;
      const int se = (e & 8 ? 24 : -64) + static_cast<int>((e >> 4) % 5) - 2;
      slot.CourseRating = WhsCaseAtExponent(WhsCaseWord(in), re);
      slot.SlopeRating = WhsCaseAtExponent(WhsCaseWord(in), se);
      break;
    }
    case 6:  // any score, any exponent within the quick range or beyond
      slot.Score = static_cast<int16_t>(WhsCaseWord(in));
      slot.CourseRating = WhsCaseAtExponent(WhsCaseWord(in), static_cast<int>(WhsCaseByte(in) % 120) - 80);
      slot.SlopeRating = WhsCaseAtExponent(WhsCaseWord(in), static_cast<int>(WhsCaseByte(in) % 120) - 80);
      break;
    default:
      slot.CourseRating = WhsCaseByte(in) % 2 ? WhsCaseOdd(in) : 72.0f;
      slot.SlopeRating = WhsCaseByte(in) % 2 ? WhsCaseOdd(in) : 113.0f;
      break;
  }
}

// A record of 20 filled slots with a count of -2 to 25, mostly 20. Half the
// records hold real courses and ties only, a quarter these and the edges of
// the quick range or the odd numbers, a quarter slots of every kind: one
// slot beyond the quick range hands the whole record to the wide way.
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
      // Now and then one of kinds 5 to 7 among the real ones.
      const bool odd = WhsCaseByte(in) % 8 == 0;
      WhsCaseSlot(in, record.Slot[k], odd ? 8 : 5);
    } else {
      WhsCaseSlot(in, record.Slot[k], 8);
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
