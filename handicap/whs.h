#pragma once
// The World Handicap System Handicap Index of a golfer's stored scores.
#include <cstdint>

#include "store/record.h"

// The highest index: 54.0, in tenths.
constexpr int WhsIndexLimit = 540;

// A differential is given only while its magnitude in tenths is below this
// (some 7.2e15 strokes): no course comes near it, and the sum of twenty,
// doubled, stays well within 64 bits.
constexpr int64_t WhsDifferentialLimit = int64_t{1} << 56;

// The playing conditions calculation taken: usually -1 to 3, any whole
// number from -WhsPccLimit to WhsPccLimit accepted.
constexpr int WhsPccLimit = 100;

// A stored rating or slope stands for the decimal that was typed: the
// shortest decimal that reads back to the same single, the one std::to_chars
// writes and the export prints (72.3 for the single 72.30000305...). Every
// rounding below is decided exactly on those decimals, and a half goes up,
// towards plus infinity (-2.05 gives -2.0).

// The score differential (113 / slope) x (score - rating - pcc) in tenths,
// rounded to the nearest tenth with a half going up. false when the numbers
// hold no course data (a slope that is 0, negative, NaN or infinite, or a
// rating that is negative, NaN or infinite), when pcc lies outside
// -WhsPccLimit to WhsPccLimit, or when the differential's magnitude is
// WhsDifferentialLimit tenths or more; tenths is then left as it was.
bool WhsDifferential(int16_t score, float rating, float slope, int pcc, int64_t& tenths);

// The index in tenths (123 is 12.3, -15 is -1.5), or false when the record
// holds fewer than three scores with course data. The scores are the newest
// slots up to the record's count (at most 20), each with its differential
// at a playing conditions calculation of 0; a slot without course data is
// left out. Slots whose differentials lie beyond WhsDifferentialLimit are
// counted too, exactly. An index below the range of int (only ratings far
// beyond any course's give one) is false as well. The caps and the
// exceptional score reduction need a scoring history the record does not
// hold and are not applied.
bool WhsHandicapIndex(const GolferRecord& record, int& tenths);

// Rule 5.2 of the World Handicap System: the index in tenths of n
// differentials in tenths (the newest, at most 20, in any order): the average
// of the lowest ones the table counts, with its adjustment, rounded to the
// nearest tenth with a half going up, at most WhsIndexLimit. false below
// three differentials or above twenty, when a differential's magnitude is
// WhsDifferentialLimit or more, or when the index lies beyond the range of
// int.
bool WhsIndexOfDifferentials(const int64_t* tenths, int n, int& index);

// How many of n differentials (the newest, at most 20) that table counts,
// the lowest ones; 0 below three or above twenty.
int WhsDifferentialsCounted(int n);

// The two ways WhsHandicapIndex takes, each exact: WhsDifferential for each
// slot and WhsIndexOfDifferentials (covered false when some slot's
// differential lies beyond WhsDifferentialLimit, and then tenths and the
// result mean nothing), and 384-bit arithmetic for any single. Apart for the
// tests that hold them equal.
bool WhsHandicapIndexQuick(const GolferRecord& record, int& tenths, bool& covered);
bool WhsHandicapIndexWide(const GolferRecord& record, int& tenths);
