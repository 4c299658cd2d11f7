#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "handicap/calendar.h"

namespace {

// Day numbers counted by hand from 1970-01-01: 365 a year and one a leap
// year (2000-01-01 is 30 x 365 + 7 = 10957; 1900-01-01 is 70 x 365 + 17
// back).
struct DayCase {
  int Year, Month, Day;
  int Number;
  const char* Iso;
};
const DayCase DayCases[] = {
    {1970, 1, 1, 0, "1970-01-01"},          {1969, 12, 31, -1, "1969-12-31"},
    {1900, 1, 1, -25567, "1900-01-01"},     {2000, 2, 29, 11016, "2000-02-29"},
    {2000, 3, 1, 11017, "2000-03-01"},      {2026, 12, 31, 20818, "2026-12-31"},
    {2027, 1, 2, 20820, "2027-01-02"},      {2024, 2, 29, 19782, "2024-02-29"},
    {9999, 12, 31, 2932896, "9999-12-31"},  {1, 1, 1, -719162, "0001-01-01"},
};

TEST(Calendar, KnownDayNumbers) {
  for (const DayCase& c : DayCases) {
    SCOPED_TRACE(c.Iso);
    EXPECT_TRUE(CalendarValid(c.Year, c.Month, c.Day));
    EXPECT_EQ(CalendarDay(c.Year, c.Month, c.Day), c.Number);
    int y = 0, m = 0, d = 0;
    CalendarDate(c.Number, y, m, d);
    EXPECT_EQ(y, c.Year);
    EXPECT_EQ(m, c.Month);
    EXPECT_EQ(d, c.Day);
    EXPECT_EQ(IsoDate(c.Number), c.Iso);
    int parsed = 12345;
    EXPECT_EQ(ParseIsoDate(c.Iso, parsed), c.Year >= 1900);
    if (c.Year >= 1900) {
      EXPECT_EQ(parsed, c.Number);
    }
  }
}

// Day after day over some 1,400 years either side of 1970, across every
// kind of leap rule: each day number's date is a real one and the day after
// it, and the date's day number is the number again.
TEST(Calendar, EveryDayFollowsTheOneBefore) {
  int year = 0, month = 0, day = 0;
  const int first = -520000, last = 520000;
  CalendarDate(first - 1, year, month, day);
  for (int n = first; n <= last; ++n) {
    int y, m, d;
    CalendarDate(n, y, m, d);
    ASSERT_TRUE(CalendarValid(y, m, d)) << n;
    const bool nextDay = y == year && m == month && d == day + 1;
    const bool nextMonth = y == year && m == month + 1 && d == 1 && !CalendarValid(year, month, day + 1);
    const bool nextYear = y == year + 1 && m == 1 && d == 1 && month == 12 && day == 31;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << n << ": " << y << "-" << m << "-" << d;
    ASSERT_EQ(CalendarDay(y, m, d), n);
    year = y, month = m, day = d;
  }
}

TEST(Calendar, ValidDates) {
  struct Case {
    int Year, Month, Day;
    bool Valid;
  };
  const Case cases[] = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
      {2100, 2, 29, false}, {2400, 2, 29, true},  {2027, 2, 28, true},  {2027, 4, 31, false},
      {2027, 4, 30, true},  {2027, 12, 31, true}, {2027, 12, 32, false}, {2027, 0, 1, false},
      {2027, 13, 1, false}, {2027, 1, 0, false},  {2027, 1, -1, false}, {-4, 2, 29, true},
      {1000000, 12, 31, true}, {1000001, 1, 1, false}, {-1000001, 1, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalendarValid(c.Year, c.Month, c.Day), c.Valid) << c.Year << "-" << c.Month << "-" << c.Day;
  }
}

// Whatever the day number, its date and its text come out (years to some
// 5.9 million either way).
TEST(Calendar, EndsOfTheRangeOfInt) {
  for (const int n : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX}) {
    int y, m, d;
    CalendarDate(n, y, m, d);
    EXPECT_GE(m, 1);
    EXPECT_LE(m, 12);
    EXPECT_GE(d, 1);
    EXPECT_LE(d, 31);
    EXPECT_EQ(y > 0, n > 0);
    EXPECT_FALSE(IsoDate(n).empty());
  }
  int y, m, d;
  CalendarDate(INT_MAX, y, m, d);
  EXPECT_GT(y, 5000000);
  CalendarDate(INT_MIN, y, m, d);
  EXPECT_LT(y, -5000000);
  EXPECT_EQ(IsoDate(CalendarDay(-5, 3, 1)), "-005-03-01");
  EXPECT_EQ(IsoDate(CalendarDay(12345, 6, 7)), "12345-06-07");
}

TEST(Calendar, IsoRoundTrip) {
  const int first = CalendarDay(1900, 1, 1), last = CalendarDay(9999, 12, 31);
  for (int n = first; n <= last; ++n) {
    int back = 0;
    ASSERT_TRUE(ParseIsoDate(IsoDate(n), back)) << n;
    ASSERT_EQ(back, n);
  }
}

TEST(Calendar, IsoRejects) {
  const char* const rejects[] = {
      "2027-02-29", "2027-1-02",   "2027-01-02x", "",           "2027-01-2",  "2027-13-01",
      "2027-00-10", "2027-01-00",  "2027-04-31",  "1899-12-31", "0000-01-01", "10000-01-01",
      "2027/01/02", " 2027-01-02", "2027-01-02 ", "+027-01-02", "-027-01-02", "2027-0a-02",
      "2027--01-2", "20270102",    "2100-02-29",  "1900-02-29", "2027-01-+2",
  };
  for (const char* text : rejects) {
    int day = 777;
    EXPECT_FALSE(ParseIsoDate(text, day)) << '"' << text << '"';
    EXPECT_EQ(day, 777) << "left as it was";
  }
  // With the NUL inside the text, not ending it.
  int day = 777;
  EXPECT_FALSE(ParseIsoDate(std::string("2027-01-0\0", 10), day));
  EXPECT_TRUE(ParseIsoDate("1900-01-01", day));
  EXPECT_EQ(day, -25567);
  EXPECT_TRUE(ParseIsoDate("2000-02-29", day));
  EXPECT_EQ(day, 11016);
}

struct InferCase {
  int Typed;
  const char* Reference;
  const char* Played;
};
const InferCase InferCases[] = {
    // Across the turn of the year.
    {1231, "2027-01-02", "2026-12-31"},
    {102, "2027-01-02", "2027-01-02"},  // the same day counts
    {101, "2027-01-02", "2027-01-01"},
    {103, "2027-01-02", "2026-01-03"},
    {1223, "2026-12-23", "2026-12-23"},
    {1224, "2026-12-23", "2025-12-24"},
    {1222, "2026-12-23", "2026-12-22"},
    {630, "2026-07-01", "2026-06-30"},
    {701, "2026-06-30", "2025-07-01"},
    // 29 February: the latest one.
    {229, "2027-01-02", "2024-02-29"},
    {229, "2028-02-29", "2028-02-29"},
    {229, "2028-02-28", "2024-02-29"},
    {229, "2028-03-01", "2028-02-29"},
    {229, "2024-12-31", "2024-02-29"},
    // 1900 and 2100 are no leap years: eight years back.
    {229, "2104-02-28", "2096-02-29"},
    {229, "2103-12-31", "2096-02-29"},
    {229, "2104-02-29", "2104-02-29"},
    {229, "1904-02-28", "1896-02-29"},
    {229, "2000-02-28", "1996-02-29"},  // 2000 is one
    {229, "2000-03-01", "2000-02-29"},
    // The day before 29 February in a leap year.
    {228, "2028-02-29", "2028-02-28"},
    {301, "2028-02-29", "2027-03-01"},
};

TEST(Calendar, InferPlayedDay) {
  for (const InferCase& c : InferCases) {
    SCOPED_TRACE(std::to_string(c.Typed) + " on " + c.Reference);
    int reference = 0, played = 0;
    ASSERT_TRUE(ParseIsoDate(c.Reference, reference));
    ASSERT_TRUE(InferPlayedDay(c.Typed, reference, played));
    EXPECT_EQ(IsoDate(played), c.Played);
  }
}

TEST(Calendar, NumbersThatAreNoMonthAndDay) {
  const int reference = CalendarDay(2027, 1, 2);
  for (const int typed : {0, -1, -101, -1231, INT_MIN, INT_MAX, 1, 31, 99, 100, 1300, 1301, 230, 231, 431, 631,
                          931, 1131, 1232, 1200, 10000, 10101, 132, 1299}) {
    int day = 777;
    EXPECT_FALSE(InferPlayedDay(typed, reference, day)) << typed;
    EXPECT_EQ(day, 777) << "left as it was";
  }
}

// Near the first day number there is no year before to go back to.
TEST(Calendar, InferAtTheEndsOfTheRange) {
  int y, m, d;
  CalendarDate(INT_MIN, y, m, d);
  int day = 777;
  // The same month and day as the first day number is that day; the day
  // before it in the year would lie a year before the first.
  ASSERT_TRUE(InferPlayedDay(m * 100 + d, INT_MIN, day));
  EXPECT_EQ(day, INT_MIN);
  const int later = d < 28 ? m * 100 + d + 1 : (m % 12 + 1) * 100 + 1;
  EXPECT_FALSE(InferPlayedDay(later, INT_MIN, day));
  CalendarDate(INT_MAX, y, m, d);
  ASSERT_TRUE(InferPlayedDay(m * 100 + d, INT_MAX, day));
  EXPECT_EQ(day, INT_MAX);
}

}  // namespace
