#pragma once
// The World Handicap System Handicap Index of a golfer's stored scores.
#include <cstdint>

#include "store/record.h"

// The highest index: 54.0, in tenths.
constexpr int WhsIndexLimit = 540;

// The index in tenths (123 is 12.3, -15 is -1.5), or false when the record
// holds fewer than three scores with course data. The scores are the newest
// slots up to the record's count (at most 20); a slot whose slope is 0,
// negative, NaN or infinite, or whose course rating is negative, NaN or
// infinite, holds no course data and is left out. Every rounding is decided
// on the exact values of the stored singles. An index below the range of int
// (only ratings far beyond any course's give one) is false as well. The caps
// and the exceptional score reduction need a scoring history the record does
// not hold and are not applied.
bool WhsHandicapIndex(const GolferRecord& record, int& tenths);

// Rule 5.2 of the World Handicap System: the index in tenths of n
// differentials in tenths (the newest, at most 20, in any order): the average
// of the lowest ones the table counts, with its adjustment, rounded to the
// nearest tenth with a half going up, at most WhsIndexLimit. false below
// three differentials, or when the index lies beyond the range of int.
bool WhsDifferential(int16_t score, float rating, float slope, int pcc, int64_t& tenths);
bool WhsIndexOfDifferentials(const int64_t* tenths, int n, int& index);

// How many of n differentials (the newest, at most 20) that table counts,
// the lowest ones; 0 below three or above twenty.
int WhsDifferentialsCounted(int n);

// The two ways WhsHandicapIndex takes, each exact: 64- and 128-bit
// arithmetic for the ratings and slopes of real courses (covered false when
// some slot's numbers lie beyond it, and then tenths and the result mean
// nothing), and 384-bit arithmetic for any single. Apart for the tests that
// hold them equal.
bool WhsHandicapIndexQuick(const GolferRecord& record, int& tenths, bool& covered);
bool WhsHandicapIndexWide(const GolferRecord& record, int& tenths);
