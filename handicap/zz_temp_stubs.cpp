// TEMPORARY until the helpers' branches land.
#include <chrono>
#include <cmath>
#include <cstdio>
#include "handicap/calendar.h"
#include "handicap/whs_history.h"
#include "handicap/whs.h"
// Turns a score into a differential in tenths, halves rounded up; a non-finite or negative rating,
// or unusable slope, returns false with tenths untouched.
bool WhsDifferential(int16_t score, float rating, float slope, int pcc, int64_t& tenths) { if (!(slope>0)||!(rating>=0)||std::isinf(rating)||std::isinf(slope)) return false; tenths = static_cast<int64_t>(std::floor(113.0/slope*(score-rating-pcc)*10+0.5)); return true; }
