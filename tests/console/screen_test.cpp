/*
 * Checks how printed items land on the screen of 80 columns and 25 rows. Each test places the
 * cursor with Locate, prints, then reads back the rows and the cursor held in Screen.
 * Ending::Continue leaves the cursor behind the item, while the default ending moves it to the
 * next row.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using ScreenOutput = ProgramTest;

TEST_F(ScreenOutput, AnItemThatDoesNotFitStartsOnTheNextRow) {
  Locate(3, 75);
  // Ten characters from column 75 would reach column 84, so the whole item moves down.
  PrintText("abcdefghij", Ending::Continue);
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "abcdefghij");
  EXPECT_EQ(Screen.CursorCol, 11);

  // At column 1 there is nothing to end: a long item runs on to the next row.
  Locate(6, 1);
  PrintText(std::string(85, 'x'), Ending::Continue);
  EXPECT_EQ(Row(6), std::string(80, 'x'));
  EXPECT_EQ(Row(7), "xxxxx");

  // A number is moved whole, blanks included.
  Locate(9, 77);
  PrintWhole(1234, Ending::Continue);
  EXPECT_EQ(Row(10), " 1234");
}

TEST_F(ScreenOutput, AFullRowEndsWithOneLineEnd) {
  Locate(1, 1);
  PrintText(std::string(80, '='));
  EXPECT_EQ(Screen.CursorRow, 2);
  EXPECT_EQ(Screen.CursorCol, 1);
  Locate(5, 71);
  PrintText("0123456789", Ending::Continue);
  // Columns 71 to 80 are full, but the row changes only when the next item comes.
  EXPECT_EQ(Screen.CursorRow, 5);
  PrintText("next", Ending::Continue);
  EXPECT_EQ(Row(6), "next");
}

TEST_F(ScreenOutput, EndingALineOnRow25ScrollsTheScreenUp) {
  Locate(1, 1);
  PrintText("top", Ending::Continue);
  Locate(25, 1);
  PrintText("bottom");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(24), "bottom");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(Screen.CursorRow, 25);
}

TEST_F(ScreenOutput, AnItemRunningOnPastRow25ScrollsAtEachRowItFills) {
  Locate(1, 1);
  PrintText("top", Ending::Continue);
  Locate(25, 1);
  PrintText(std::string(80, 'a') + std::string(80, 'b') + "cc", Ending::Continue);
  // The 162 characters fill row 25 twice: two scrolls, which lift the a's to row 23.
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), std::string(80, 'a'));
  EXPECT_EQ(Row(24), std::string(80, 'b'));
  EXPECT_EQ(Row(25), "cc");
  EXPECT_EQ(Screen.CursorRow, 25);
  EXPECT_EQ(Screen.CursorCol, 3);
}

TEST_F(ScreenOutput, NumberItemsKeepTheirForms) {
  Locate(2, 1);
  PrintText("a", Ending::Continue);
  PrintWhole(5, Ending::Continue);
  PrintReal(71.5f, Ending::Continue);
  PrintFixed(0.4f, Ending::Continue);
  PrintText("|");
  // The whole and real forms put a blank on both sides here, the fixed form only in front.
  EXPECT_EQ(Row(2), "a 5  71.5  0.4|");
}

TEST_F(ScreenOutput, ClearScreenAndCursorState) {
  Locate(10, 10);
  PrintText("x");
  SetCursor(0, 13);
  EXPECT_TRUE(Screen.CursorVisible);
  EXPECT_EQ(Screen.CursorFirst, 0);
  HideCursor();
  EXPECT_FALSE(Screen.CursorVisible);
  ClearScreen();
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Screen.CursorRow, 1);
  EXPECT_EQ(Screen.CursorCol, 1);
}

}  // namespace
