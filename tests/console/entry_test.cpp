#include <gtest/gtest.h>

#include "harness.h"

namespace {

using TypedEntry = ProgramTest;

TEST_F(TypedEntry, ACommaInAnUnquotedNameIsRefusedAndAskedAgain) {
  HeadlessType("Smith, John\r\"Smith, John\"\r");
  Locate(5, 7);
  std::string name;
  ASSERT_TRUE(Run([&] { name = InputText("Name", Prompt::WithMark); }));
  EXPECT_EQ(name, "Smith, John");
  EXPECT_EQ(Row(5), "      Name? Smith, John");
  EXPECT_EQ(Row(6), "Redo from start");
  EXPECT_EQ(Row(7), "Name? \"Smith, John\"");
  EXPECT_EQ(Screen.CursorRow, 8);
  EXPECT_EQ(Screen.CursorCol, 1);
  EXPECT_FALSE(Screen.TypingLine);
}

TEST_F(TypedEntry, AWholeNumberOutOfRangeSaysOverflow) {
  HeadlessType("40000\r12abc\r12\r");
  Locate(1, 1);
  int16_t v = 0;
  ASSERT_TRUE(Run([&] { v = InputWhole("Score:", Prompt::Plain); }));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(Row(1), "Score:40000");
  EXPECT_EQ(Row(2), "Overflow");
  EXPECT_EQ(Row(3), "Redo from start");
  EXPECT_EQ(Row(4), "Score:12abc");
  EXPECT_EQ(Row(5), "Redo from start");
  EXPECT_EQ(Row(6), "Score:12");
}

TEST_F(TypedEntry, EmptyEntriesGiveEmptyTextAndZero) {
  HeadlessType("\r\r\r");
  std::string t = "x";
  int16_t w = 5;
  float r = 5;
  ASSERT_TRUE(Run([&] {
    t = InputText("a", Prompt::Plain);
    w = InputWhole("b", Prompt::Plain);
    r = InputReal("c", Prompt::Plain);
  }));
  EXPECT_EQ(t, "");
  EXPECT_EQ(w, 0);
  EXPECT_EQ(r, 0.0f);
}

TEST_F(TypedEntry, EditingKeysWorkOnTheTypedLine) {
  // "ac", Left, "b", End, "d", Home, Del, Backspace at the start does nothing
  HeadlessType("ac");
  HeadlessKey(ScanKey(ScanLeft));
  HeadlessType("b");
  HeadlessKey(ScanKey(ScanEnd));
  HeadlessType("dx\b");
  HeadlessKey(ScanKey(ScanHome));
  HeadlessKey(ScanKey(ScanDel));
  HeadlessType("\b");
  HeadlessKey(ScanKey(ScanRight));
  HeadlessType("Q\r");
  Locate(3, 1);
  std::string line;
  ASSERT_TRUE(Run([&] { line = LineInput("> "); }));
  EXPECT_EQ(line, "bQcd");
  EXPECT_EQ(Row(3), "> bQcd");
}

TEST_F(TypedEntry, LineEntryTakesTheLineVerbatim) {
  HeadlessType("  Smith, \"J\"  \r");
  std::string line;
  ASSERT_TRUE(Run([&] { line = LineInput("Key: "); }));
  EXPECT_EQ(line, "  Smith, \"J\"  ");
}

TEST_F(TypedEntry, EscEndsATextEntryAtOnceButClearsANumber) {
  HeadlessType("abc\x1b");
  std::string t;
  ASSERT_TRUE(Run([&] { t = InputText("Slot", Prompt::WithMark); }));
  EXPECT_EQ(t, EscAnswer);

  HeadlessType("ab\x1b");
  ASSERT_TRUE(Run([&] { t = LineInput("Key: "); }));
  EXPECT_EQ(t, EscAnswer);

  Locate(10, 1);
  HeadlessType("77\x1b" "12\r");
  int16_t v = 0;
  ASSERT_TRUE(Run([&] { v = InputWhole("Date:", Prompt::Plain); }));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(Row(10), "Date:12");
}

TEST_F(TypedEntry, TheStayingFormLeavesTheCursorBehindTheAnswer) {
  HeadlessType("P\r");
  Locate(7, 1);
  std::string t;
  ASSERT_TRUE(Run([&] { t = InputText("Enter choice", Prompt::WithMarkStay); }));
  EXPECT_EQ(t, "P");
  EXPECT_EQ(Screen.CursorRow, 7);
  EXPECT_EQ(Screen.CursorCol, 16);
}

TEST_F(TypedEntry, AnAnswerThatEndsInColumn80GoesOnAtTheNextRow) {
  // Prompt in columns 71-75, answer in 76-80: the row is full, and the next
  // output belongs on row 6, as after a text item that fills the row.
  Locate(5, 71);
  HeadlessType("ABCDE\r");
  ASSERT_TRUE(Run([] { LineInput("Key: "); }));
  EXPECT_EQ(Screen.CursorRow, 6);
  EXPECT_EQ(Screen.CursorCol, 1);

  Locate(10, 71);
  HeadlessType("ABCDE\r7\r");
  ASSERT_TRUE(Run([] { InputWhole("Key: ", Prompt::Plain); }));
  EXPECT_EQ(Row(11), "Redo from start");
  EXPECT_EQ(Row(12), "Key: 7");
}

TEST_F(TypedEntry, TheCursorShowsWhileALineIsTyped) {
  HideCursor();
  HeadlessType("a");
  EXPECT_FALSE(Run([&] { LineInput(""); }));
  EXPECT_TRUE(Screen.TypingLine);
  EXPECT_FALSE(Screen.CursorVisible);  // the set state returns afterwards
}

TEST_F(TypedEntry, KeysAreReadWithoutWaiting) {
  EXPECT_EQ(InKey(), "");
  HeadlessKey(ScanKey(ScanPgDn));
  EXPECT_EQ(InKey(), std::string("\0\x51", 2));
  HeadlessPause(3);
  EXPECT_EQ(InKey(), "");  // a pause is not a key
}

// Esc then Enter, as the screens ask for it: the Enter belongs to the entry
// Esc answered when it comes within a second, and never answers the next
// read; later, or after another key, it is an Enter like any other.
TEST_F(TypedEntry, AnEnterCloseBehindAnEscAnswerIsDropped) {
  struct Case {
    int PauseSeconds;        // between the Esc and the Enter; 0: none
    bool KeyBetween;         // an x typed between them
    std::string NextAnswer;  // what the next text entry gets from "\r" + "y\r"
    const char* Name;
  };
  const Case cases[] = {
      {0, false, "y", "Enter at once: dropped"},
      {1, false, "y", "Enter a second later: dropped"},
      {2, false, "", "Enter two seconds later: an answer"},
      {0, true, "x", "another key first: the Enter after it counts"},
  };
  for (bool line : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(line ? "line entry, " : "text entry, ") + c.Name);
      HeadlessReset();
      HeadlessKey(EscAnswer);
      if (c.PauseSeconds > 0) HeadlessPause(c.PauseSeconds);
      if (c.KeyBetween) HeadlessType("x");
      HeadlessType("\ry\r");
      std::string first, second;
      ASSERT_TRUE(Run([&] {
        first = line ? LineInput("A: ") : InputText("A", Prompt::WithMark);
        second = InputText("B", Prompt::WithMark);
      }));
      EXPECT_EQ(first, EscAnswer);
      EXPECT_EQ(second, c.NextAnswer);
    }
  }
  // The Enter is dropped at a key wait too, not only at an entry.
  HeadlessReset();
  HeadlessKey(EscAnswer);
  HeadlessType("\r");
  ASSERT_TRUE(Run([] { LineInput(""); }));
  EXPECT_EQ(WaitForKey(1000), "");
  EXPECT_EQ(HeadlessKeysLeft(), 0);
}

TEST_F(TypedEntry, EscInANumberEntryClearsAndLeavesEnterAlone) {
  HeadlessType("12");
  HeadlessKey(EscAnswer);
  HeadlessType("\r\r");
  int16_t first = 5, second = 5;
  ASSERT_TRUE(Run([&] {
    first = InputWhole("A", Prompt::Plain);
    second = InputWhole("B", Prompt::Plain);
  }));
  EXPECT_EQ(first, 0);   // the Enter right after the Esc ended the cleared entry
  EXPECT_EQ(second, 0);  // and the next Enter answered the next one
  EXPECT_EQ(HeadlessKeysLeft(), 0);
}

}  // namespace
