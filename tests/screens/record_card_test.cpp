/*
 * Draws golfer records with ShowRecordCard on the headless screen and compares whole rows with the
 * exact text expected there. Each test builds a GolferRecord with MakeGolfer, changes fields or
 * slots where needed, draws it and reads the result back through Row or Cells. Rows and columns
 * count from 1. Expected rows come from Line on a clean screen, or from BetweenX when the screen
 * was first filled with x to show how far the drawing clears.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "screens/screens.h"

namespace {

// A screen row built from texts placed at their columns, trailing blanks
// removed (as Row gives it).
std::string Line(const std::vector<std::pair<int, std::string>>& items) {
  // Columns count from 1 and string offsets from 0, hence col - 1 below. A text that fits replaces
  // as many blanks as it is long, so later columns do not shift.
  std::string row(ScreenCols, ' ');
  for (const auto& [col, text] : items) row.replace(col - 1, text.size(), text);
  return TrimRight(row);
}

// The same inside a row whose columns 1 and 80 hold "x".
std::string BetweenX(const std::vector<std::pair<int, std::string>>& items) {
  // Left untrimmed, because the x in column 80 makes the blanks before it part of the comparison.
  std::string row = "x" + std::string(ScreenCols - 2, ' ') + "x";
  for (const auto& [col, text] : items) row.replace(col - 1, text.size(), text);
  return row;
}

class RecordCardTest : public ProgramTest {};

TEST_F(RecordCardTest, FieldsHandicapAndLegend) {
  GolferRecord record = MakeGolfer("SMITH", "Smith", "John",
                                   {{1, 92, 71.5f, 125.0f}, {2, 88, 70.2f, 118.0f},
                                    {3, 95, 72.0f, 130.0f}, {4, 90, 71.5f, 125.0f},
                                    {5, 85, 69.8f, 113.0f}},
                                   14.591997f, ' ', "06-15-24");
  // Whatever was in the work area and the message rows goes first.
  for (int r = 4; r <= 23; ++r) std::memset(Screen.Cells[r - 1], 'x', ScreenCols);
  ShowRecordCard(record);

  // The fill shows the reach of the clearing: rows 4 to 9 lose it in columns 2 to 79 only, row 20
  // keeps it, and rows 21 to 23 lose all of it.
  EXPECT_EQ(Row(4), BetweenX({}));
  EXPECT_EQ(Row(5), BetweenX({{7, "(1) Key Name: SMITH"}, {40, "(2) Start Date: 06-15-24"}}));
  EXPECT_EQ(Row(6), BetweenX({{7, "(3) Last Name: Smith"}, {40, "(4) First Name: John"}}));
  EXPECT_EQ(Row(7), BetweenX({{7, "(5) Total Scores:  5"}, {40, "(6) Current handicap is: "},
                              {66, "14.6"}}));
  EXPECT_EQ(Row(8), BetweenX({{7, "(7) Handicap is based on 1 lowest scores."}}));
  EXPECT_EQ(Row(9), BetweenX({{7, "* * D = Date - S = Score - C = Course Rating - R = Slope Rating * *"}}));
  EXPECT_EQ(Row(20), std::string(ScreenCols, 'x'));
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(Row(r), "") << "row " << r;
}

// Each card is drawn from its own record: a count below 5 shows 0 even right
// after a card that showed 10.
TEST_F(RecordCardTest, LineSevenByCount) {
  // The count is read from three characters of text, wherever the digits stand. Text that is no
  // number and negative values show 0. A fraction is rounded first: 4.6 counts as 5 and shows 1,
  // 4.5 counts as 4 and shows 0.
  const std::pair<const char*, const char*> cases[] = {
      {" 20", " 10 "}, {" 4 ", " 0 "}, {" 21", " 10 "}, {"   ", " 0 "}, {" 5 ", " 1 "},
      {" 6 ", " 1 "},  {" 7 ", " 2 "}, {"8  ", " 2 "},  {" 10", " 3 "}, {" 12", " 4 "},
      {" 14", " 5 "},  {" 16", " 6 "}, {" 17", " 7 "},  {" 18", " 8 "}, {" 19", " 9 "},
      {"999", " 10 "}, {"abc", " 0 "}, {"-5 ", " 0 "},  {"4.6", " 1 "}, {"4.5", " 0 "}};
  for (const auto& [total, shown] : cases) {
    SCOPED_TRACE(std::string("TotalScores '") + total + "'");
    GolferRecord record = MakeGolfer("K", "L", "F");
    SetField(record.TotalScores, total);
    ShowRecordCard(record);
    EXPECT_EQ(Row(8), Line({{7, std::string("(7) Handicap is based on") + shown + "lowest scores."}}));
    EXPECT_EQ(Cells(7, 25, 3), total);
  }
}

TEST_F(RecordCardTest, HandicapForm) {
  // One decimal in four columns: 14.591997 rounds to 14.6 and 0.0 gets a leading blank, while
  // 100.0 needs five columns and is shown whole behind a percent sign.
  const std::pair<float, const char*> cases[] = {
      {14.591997f, "14.6"}, {0.0f, " 0.0"}, {-2.5f, "-2.5"}, {0.04f, " 0.0"}, {100.0f, "%100.0"}};
  for (const auto& [handicap, shown] : cases) {
    SCOPED_TRACE(shown);
    GolferRecord record = MakeGolfer("K", "L", "F", {}, handicap);
    ShowRecordCard(record);
    EXPECT_EQ(Row(7), Line({{7, "(5) Total Scores:  0"}, {40, "(6) Current handicap is: "}, {66, shown}}));
  }
}

TEST_F(RecordCardTest, ScoreGrid) {
  GolferRecord record = MakeGolfer("K", "L", "F");
  record.Slot[1] = {605, 92, 71.5f, 125.0f};
  record.Slot[11] = {1201, 88, 70.2f, 118.0f};
  record.Slot[10] = {-5, 100, 68.25f, 0.5f};
  record.Slot[20] = {32767, -1, 0.0f, 155.0f};
  ShowRecordCard(record);

  // Slot 1 and slot 11 share row 10, slots 10 and 20 row 19; empty slots
  // show their zeros.
  EXPECT_EQ(Row(10), Line({{2, "D 1: 605 "}, {13, "S 1: 92 "}, {21, "C 1: 71.5 "}, {31, "R 1: 125 "},
                           {40, "D11: 1201 "}, {51, "S11: 88 "}, {60, "C11: 70.2 "}, {71, "R11: 118 "}}));
  EXPECT_EQ(Row(11), Line({{2, "D 2: 0 "}, {13, "S 2: 0 "}, {21, "C 2: 0 "}, {31, "R 2: 0 "},
                           {40, "D12: 0 "}, {51, "S12: 0 "}, {60, "C12: 0 "}, {71, "R12: 0 "}}));
  // A minus sign takes the place of the blank before a number. "S10: 100 " covers columns 13 to
  // 21, and C10 then overwrites its last blank in column 21, so the order of the items matters.
  EXPECT_EQ(Row(19), Line({{2, "D10:-5 "}, {13, "S10: 100 "}, {21, "C10: 68.25 "}, {31, "R10: .5 "},
                           {40, "D20: 32767 "}, {51, "S20:-1 "}, {60, "C20: 0 "}, {71, "R20: 155 "}}));
}

}  // namespace
