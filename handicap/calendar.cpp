/*
 * Converts between civil dates and day numbers, and reads and writes dates as text. Two internal
 * routines do the arithmetic in 64 bits, one from date to day number and one back, and the public
 * functions wrap them with range checks and narrowing to int. The conversion to a day number
 * checks nothing itself, so text goes through the validity check first. The MMDD lookup uses both
 * directions: it splits the reference day into a date, picks a year, and converts back.
 */
#include "handicap/calendar.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int YearLimit = 1000000;

bool LeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int64_t year, int month) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : Days[month - 1];
}

// Howard Hinnant's days_from_civil: years counted from 1 March, so that the
// leap day is the last of its year, in eras of 400 years (146097 days).
// Unsigned arithmetic inside an era wraps, defined, for numbers that are no
// date.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  const auto m = static_cast<unsigned>(month);
  const auto d = static_cast<unsigned>(day);
  year -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is shifted by 399 first to round down: year
  // -1 falls in era -1, as year 399 of it.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Gives the days before each month, counted from March: 0 for March, 155 / 5 = 31 for April, 308
  // / 5 = 61 for May.
  const unsigned dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// Its inverse, civil_from_days.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399; without the last term it would give 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;  // 0 is March
  day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

bool CalendarValid(int year, int month, int day) {
  if (year < -YearLimit || year > YearLimit || month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

int CalendarDay(int year, int month, int day) {
  return static_cast<int>(DaysFromCivil(year, month, day));
}

void CalendarDate(int dayNumber, int& year, int& month, int& day) {
  int64_t y;
  CivilFromDays(dayNumber, y, month, day);
  year = static_cast<int>(y);  // |y| < 5.9 million for any int
}

std::string IsoDate(int dayNumber) {
  int year, month, day;
  CalendarDate(dayNumber, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

bool ParseIsoDate(const std::string& text, int& dayNumber) {
  // The length is checked first, so the fixed positions below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int field[3] = {0, 0, 0};
  const int start[3] = {0, 5, 8}, length[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (int i = start[f]; i < start[f] + length[f]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      field[f] = field[f] * 10 + (text[i] - '0');
    }
  }
  if (field[0] < 1900 || !CalendarValid(field[0], field[1], field[2])) return false;
  dayNumber = CalendarDay(field[0], field[1], field[2]);
  return true;
}

bool InferPlayedDay(int typed, int referenceDay, int& dayNumber) {
  if (typed <= 0 || typed > 1231) return false;
  const int month = typed / 100, day = typed % 100;
  // 2000 is a leap year: 29 February is a month and day.
  if (month < 1 || day < 1 || day > DaysInMonth(2000, month)) return false;
  int64_t year;
  int refMonth, refDay;
  CivilFromDays(referenceDay, year, refMonth, refDay);
  // With reference 2027-03-01, 1223 falls in 2026, while 229 stays in 2027 here and then steps
  // back to 2024.
  if (month > refMonth || (month == refMonth && day > refDay)) --year;
  while (day > DaysInMonth(year, month)) --year;  // only 29 February: at most 8 years
  const int64_t found = DaysFromCivil(year, month, day);
  // A reference day near INT_MIN can put the result below int's range; dayNumber is then left
  // unwritten.
  if (found < INT_MIN) return false;
  dayNumber = static_cast<int>(found);
  return true;
}
