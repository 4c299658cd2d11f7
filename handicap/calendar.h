#pragma once
// Civil dates as day numbers: days since 1970-01-01 (day 0), in the
// proleptic Gregorian calendar, negative before it.
#include <string>

// A real date of a year from -1,000,000 to 1,000,000 (within that every
// day number fits an int): month 1 to 12, day 1 to the month's last.
bool CalendarValid(int year, int month, int day);

// The day number of a date CalendarValid accepts; of any other numbers a
// number that means nothing.
int CalendarDay(int year, int month, int day);

// The date of any day number.
void CalendarDate(int dayNumber, int& year, int& month, int& day);

// "YYYY-MM-DD"; a year above 9999 takes the digits it needs, one below 0 a
// minus sign and at least three digits.
std::string IsoDate(int dayNumber);

// Exactly YYYY-MM-DD, a real date of a year from 1900 to 9999; false for
// anything else (other lengths, signs, spaces, 2027-02-29, ...).
bool ParseIsoDate(const std::string& text, int& dayNumber);

// A score's date is stored as a whole number MMDD: 1223 is 23 December, 101
// is 1 January, 229 is 29 February. Its day is the latest one with that
// month and day that is not after referenceDay (that day itself counts); for
// 229 the latest 29 February, which can lie eight years back across a
// century that is no leap year. false when typed is no month and day (0, a
// negative number, 1300, 230, 431, 1232, 10000, ...) or the day would lie
// before the first day number.
bool InferPlayedDay(int typed, int referenceDay, int& dayNumber);
