#include "handicap/handicap.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "screens/screens.h"
#include "shell/state.h"
#include "subsfunc/subsfunc.h"

namespace {

constexpr float StandardSlope = 113.0f;
// The single nearest 0.96, spelled by its bits so no compiler or library
// conversion can pick a neighbour.
constexpr float HandicapFactor = std::bit_cast<float>(std::uint32_t{0x3F75C28F});

// LowestCountTable[m] for m = 5..20.
constexpr int16_t LowestCountTable[SlotCount + 1] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3,
                                                     4, 4, 5, 5, 6, 6, 7, 8, 9, 10};

// Every stored value passes through float; the intermediate arithmetic is
// long double, the 64-bit-mantissa format on x86-64.
// Values past the single range round as IEEE rounding would (to the largest
// single, or to infinity from half an ulp beyond it); the plain conversion of
// such a value is undefined.
float Single(long double value) {
  const long double overflow = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  if (value >= overflow) return std::numeric_limits<float>::infinity();
  if (value <= -overflow) return -std::numeric_limits<float>::infinity();
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace

int16_t LowestCount(int16_t count) {
  if (count < 5) return 0;
  if (count > SlotCount) count = SlotCount;
  return LowestCountTable[count];
}

namespace {

// The computation on the work arrays given: score, rating and slope are
// read, adjusted and differential written, for k = 1 .. 20.
void FormHandicapWith(const int16_t* score, const float* rating, const float* slope, float* adjusted,
                      float* differential, GolferRecord& record) {
  float sum = 0.0f;
  float average = 0.0f;
  float handicap = 0.0f;

  const int16_t n = TotalScoresValue(record);
  const int16_t m = n < SlotCount ? n : static_cast<int16_t>(SlotCount);

  for (int k = 1; k <= m; ++k) {
    adjusted[k] = Single(static_cast<long double>(score[k]) - rating[k]);
    if (slope[k] != 0.0f) {
      differential[k] = Single(static_cast<long double>(adjusted[k]) * StandardSlope /
                               static_cast<long double>(slope[k]));
    } else {
      // A slope of 0 is not divided by: the differential stays unscaled.
      differential[k] = adjusted[k];
    }
  }

  // Exchange sort with a shrinking bound; strictly greater, so equal values
  // keep their places.
  int bound = m;
  while (bound > 1) {
    int lastSwap = 0;
    // The larger of each pair is carried along in a register; the exchange
    // is a choice, not a branch (random scores mispredict it half the time).
    float carried = differential[1];
    for (int i = 1; i < bound; ++i) {
      const float next = differential[i + 1];
      const bool exchange = carried > next;
      differential[i] = exchange ? next : carried;
      carried = exchange ? carried : next;
      lastSwap = exchange ? i : lastSwap;
    }
    differential[bound] = carried;
    if (lastSwap == 0) break;
    bound = lastSwap;
  }

  const int16_t lowest = LowestCount(m);
  if (lowest > 0) {
    for (int i = 1; i <= lowest; ++i) {
      sum = Single(static_cast<long double>(sum) + differential[i]);
    }
    average = Single(static_cast<long double>(sum) / lowest);
    handicap = Single(static_cast<long double>(average) * HandicapFactor);
  }

  record.Handicap = handicap;
  SetTotalScores(record, m);
}

}  // namespace

void FormHandicap(GolferRecord& record) {
  FormHandicapWith(WorkScore, WorkRating, WorkSlope, Adjusted, Differential, record);
}

void FormRecordHandicap(GolferRecord& record) {
  int16_t score[SlotCount + 1];
  float rating[SlotCount + 1], slope[SlotCount + 1], adjusted[SlotCount + 1], differential[SlotCount + 1];
  for (int k = 1; k <= SlotCount; ++k) {
    score[k] = record.Slot[k].Score;
    rating[k] = record.Slot[k].CourseRating;
    slope[k] = record.Slot[k].SlopeRating;
  }
  FormHandicapWith(score, rating, slope, adjusted, differential, record);
}

void ComputeHandicap(GolferRecord& record) {
  FormHandicap(record);
  ClearWorkArea();
  ShowRecordCard(record);
}
