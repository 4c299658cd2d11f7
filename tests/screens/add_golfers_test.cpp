/*
 * Drives the add-a-golfer screen with scripted keys and checks the display, the bytes of
 * Scores.Ran and the in-memory key index. A test calls BuildKeyIndex, queues keystrokes and then
 * runs the screen through Add. TypeGolfer and TypeScores queue answers in the order the form asks
 * for them, so a script can end right at the question under test. Add gives true when the screen
 * returned by itself and false when the keys ran out while it still waited. Record count and index
 * are shared state, so later runs in a test see records stored earlier.
 */
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "screens/screens.h"

namespace {

// The halving drops the remainder, so an odd blank lands on the right: 27 characters in 80 columns
// get 26 blanks before them. The text must fit in the row, or the start position is invalid for
// replace.
std::string Centered(const std::string& text) {
  std::string row(ScreenCols, ' ');
  row.replace((ScreenCols - text.size()) / 2, text.size(), text);
  return TrimRight(row);
}

// One score as typed: date, score, course rating, slope rating.
struct Typed { const char* Date; const char* Score; const char* Rating; const char* Slope; };

// The worked example, slot 1 (newest) first.
const std::vector<Typed> FiveScores = {{"605", "92", "71.5", "125"}, {"604", "88", "70.2", "118"},
                                       {"603", "95", "72.0", "130"}, {"602", "90", "71.5", "125"},
                                       {"601", "85", "69.8", "113"}};

void Line(const std::string& text) { HeadlessType(text + "\r"); }

// Starts an entry from the opening screen: key name, date, last and first name.
void TypeGolfer(const std::string& key) {
  // This return leaves the opening screen for the form. After the first name the script stands at
  // the score count, which the caller answers.
  HeadlessType("\r");
  Line(key);
  Line("06-15-24");
  Line("Smith");
  Line("John");
}

// The screen asks slot n first and slot 1 last.
void TypeScores(const std::vector<Typed>& newestFirst) {
  // Reverse order makes the first element land in slot 1: of FiveScores, the one dated 601 is
  // typed first and the one dated 605 last.
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    Line(it->Date);
    Line(it->Score);
    Line(it->Rating);
    Line(it->Slope);
  }
}

std::vector<Typed> Repeated(int n) { return std::vector<Typed>(n, {"600", "90", "71", "113"}); }

class AddGolfersTest : public ProgramTest {
 protected:
  bool Add() { return Run([] { AddGolfers(CurrentRecord); }); }
  long FileSize() { return static_cast<long>(ReadFile("Scores.Ran").size()); }
};

// Two records of 301 bytes make 602, and the 98 stray bytes after them are no whole record. The
// new golfer must become record 3 at byte 602 and cover them, which gives 903 bytes with the first
// 602 untouched.
TEST_F(AddGolfersTest, AppendsTheGolferOverStrayBytes) {
  WriteScoresFile({MakeGolfer("TAYLOR", "Taylor", "Ann"), MakeGolfer("ADAMS", "Adams", "Bo", {}, 0, '*')});
  const std::string before = ReadFile("Scores.Ran");
  WriteFile("Scores.Ran", before + std::string(98, '\x7f'));
  BuildKeyIndex();  // leaves the marked ADAMS in CurrentRecord

  TypeGolfer("smith");
  Line("5");
  TypeScores(FiveScores);
  HeadlessType("y");
  HeadlessKey(Esc);
  ASSERT_TRUE(Add());

  EXPECT_EQ(RecordCount, 3);
  const std::string after = ReadFile("Scores.Ran");
  ASSERT_EQ(after.size(), 903u);
  EXPECT_EQ(after.substr(0, 602), before);
  const GolferRecord added = ReadScoresFile()[2];
  EXPECT_EQ(FieldText(added.KeyName), "SMITH               ");
  EXPECT_EQ(FieldText(added.StartDate), "06-15-24");
  EXPECT_EQ(FieldText(added.LastName), "Smith          ");
  EXPECT_EQ(FieldText(added.FirstName), "John      ");
  EXPECT_EQ(FieldText(added.TotalScores), " 5 ");
  EXPECT_EQ(std::bit_cast<uint32_t>(added.Handicap), 0x416978D2u);
  // CurrentRecord held ADAMS with its '*' when the screen opened, so a blank mark shows that the
  // new record does not inherit it.
  EXPECT_EQ(added.Mark, ' ');
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    EXPECT_EQ(added.Slot[k].ScoreDate, 606 - k);
    EXPECT_EQ(added.Slot[k].Score, std::stoi(FiveScores[k - 1].Score));
    EXPECT_EQ(added.Slot[k].CourseRating, std::stof(FiveScores[k - 1].Rating));
    EXPECT_EQ(added.Slot[k].SlopeRating, std::stof(FiveScores[k - 1].Slope));
  }
  // Pairs of record number and key in alphabetical order: SMITH is third in the file but second in
  // the index.
  const std::pair<int, const char*> index[] = {{2, "ADAMS"}, {3, "SMITH"}, {1, "TAYLOR"}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(KeyIndex[i].RecordNumber, index[i - 1].first) << "position " << i;
    EXPECT_EQ(FieldTrimmed(KeyIndex[i].KeyName), index[i - 1].second) << "position " << i;
  }
}

TEST_F(AddGolfersTest, FirstGolferOfAnEmptyFileWithThreeScores) {
  BuildKeyIndex();
  // Left in the work arrays by an earlier screen.
  for (int k = 1; k <= SlotCount; ++k) {
    // Non-zero leftovers make a leak visible: if slots past the third were saved from these arrays
    // uncleared, the byte check at the end would meet them.
    WorkDate[k] = 7;
    WorkScore[k] = 77;
    WorkRating[k] = 7.5f;
    WorkSlope[k] = 70.0f;
  }
  TypeGolfer("abcdefghijklmnopqrstuvwxy");
  Line("3");
  TypeScores({{"1", "80", "72", "113"}, {"2", "81", "72", "113"}, {"3", "82", "72", "113"}});
  HeadlessType("Y");
  HeadlessKey(Esc);
  ASSERT_TRUE(Add());

  EXPECT_EQ(RecordCount, 1);
  ASSERT_EQ(FileSize(), RecordSize);
  const GolferRecord added = ReadScoresFile()[0];
  EXPECT_EQ(FieldText(added.KeyName), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(FieldText(added.TotalScores), " 3 ");
  EXPECT_EQ(added.Handicap, 0.0f);
  EXPECT_EQ(added.Mark, ' ');
  EXPECT_EQ(added.Slot[3].Score, 82);
  unsigned char bytes[RecordSize];
  EncodeRecord(added, bytes);
  for (int at = OffSlots + 3 * SlotSize; at < RecordSize; ++at) EXPECT_EQ(bytes[at], 0) << "byte " << at;
  EXPECT_EQ(KeyIndex[1].RecordNumber, 1);
  EXPECT_EQ(FieldText(KeyIndex[1].KeyName), "ABCDEFGHIJKLMNOPQRST");
}

// Where each question stands, stopping the script right at it.
TEST_F(AddGolfersTest, EntryFormLayout) {
  const std::string hint1 = "For duplicate keynames, add a letter or number to differentiate, for";
  const std::string hint2 = "example, JonesB or JonesD, or Jones1 or Jones2.";
  struct Step { const char* Script; int Row; int Col; std::string Text; };
  // A script replays the entry from the opening screen. A space or q opens the form just as Enter
  // does. The 25 blanks after SMITH put the date question at column 55, and the last two steps
  // expect the key name hints to be wiped.
  const Step steps[] = {
      {"", 2, 23, "       A D D    R E C O R D S       "},
      {"", 4, 26, "Press <Enter> to add a record"},
      {"", 5, 24, "Press <Esc> to return to Main Menu"},
      {"\r", 5, 7, " (1)    Key Name: "},
      {" ", 21, 5, hint1},
      {"q", 22, 5, hint2},
      {"\rsmith\r", 5, 7, " (1)    Key Name: SMITH" + std::string(25, ' ') + " (2) Date: "},
      {"\rsmith\r06-15-24\r", 6, 7, " (3)   Last Name: "},
      {"\rsmith\r06-15-24\rSmith\r", 6, 40, " (4) First Name: "},
      {"\rsmith\r06-15-24\rSmith\rJohn\r", 8, 7, "How many Scores to Enter?: "},
      {"\rsmith\r06-15-24\rSmith\rJohn\r", 21, 1, std::string(80, ' ')},
      {"\rsmith\r06-15-24\rSmith\rJohn\r", 22, 1, std::string(80, ' ')},
  };
  BuildKeyIndex();
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("after '") + s.Script + "', row " + std::to_string(s.Row));
    ResetScreenModel();
    HeadlessType(s.Script);
    EXPECT_FALSE(Add());
    EXPECT_EQ(Cells(s.Row, s.Col, static_cast<int>(s.Text.size())), s.Text);
  }
}

// The typed name is compared in upper case on its first 20 characters with trailing blanks
// ignored, yet the message repeats it at full length. So SMITH followed by two blanks is refused
// and shown with them, and 25 letters match a stored key of 20.
TEST_F(AddGolfersTest, DuplicateKeyNames) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "J"), MakeGolfer("ABCDEFGHIJKLMNOPQRST", "A", "B")});
  BuildKeyIndex();
  const std::string longKey = "abcdefghijklmnopqrst" + std::string(50, 'z');
  const std::pair<std::string, std::string> cases[] = {
      {"smith", " SMITH is a duplicate Key Name "},
      {"SMITH  ", " SMITH   is a duplicate Key Name "},
      {"abcdefghijklmnopqrstuvwxy", " ABCDEFGHIJKLMNOPQRSTUVWXY is a duplicate Key Name "},
      // Longer than the row: it starts at column 1 and is cut at column 80.
      {longKey, (" ABCDEFGHIJKLMNOPQRST" + std::string(50, 'Z') + " is a duplicate Key Name ").substr(0, 80)},
  };
  for (const auto& [typed, message] : cases) {
    SCOPED_TRACE("typed '" + typed + "'");
    const int bells = HeadlessBells();
    HeadlessType("\r");
    Line(typed);
    EXPECT_FALSE(Add());
    EXPECT_EQ(HeadlessBells(), bells + 1);
    // Written over the middle of the hint that still stands on row 22.
    const int col = message.size() < 80 ? (80 - static_cast<int>(message.size())) / 2 + 1 : 1;
    EXPECT_EQ(Cells(22, col, static_cast<int>(message.size())), message);
    EXPECT_EQ(Row(23), Centered(" Press any key to continue "));

    // Any key goes back to the opening screen; nothing was written.
    HeadlessType("\r");
    Line(typed);
    HeadlessType("x");
    HeadlessKey(Esc);
    EXPECT_TRUE(Add());
    EXPECT_EQ(RecordCount, 2);
    EXPECT_EQ(FileSize(), 2 * RecordSize);
  }
}

// Ways out before anything is stored; each script ends where the screen
// must have returned to the main menu by itself.
TEST_F(AddGolfersTest, LeavingWritesNothing) {
  struct Case { const char* Name; std::vector<std::string> Keys; };
  const Case cases[] = {
      {"Esc on the opening screen", {Esc}},
      {"an empty key name, then Esc", {"\r", "\r", Esc}},
      {"an empty count answer", {"\r", "jones\r", "d\r", "l\r", "f\r", "\r"}},
      {"Esc as the count answer", {"\r", "jones\r", "d\r", "l\r", "f\r", Esc}},
  };
  BuildKeyIndex();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string& k : c.Keys) {
      if (k == Esc) HeadlessKey(Esc); else HeadlessType(k);
    }
    EXPECT_TRUE(Add());
    // No keys left over proves that the screen took the whole script before it returned, and did
    // not leave at an earlier question.
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    EXPECT_EQ(RecordCount, 0);
    EXPECT_EQ(FileSize(), 0);
  }
}

TEST_F(AddGolfersTest, ScoreCountAnswers) {
  // 0 means refused with the number-range message.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},   {"21", 0},  {"0.4", 0},   {"abc", 0},   {"-1", 0},  {"40000", 0}, {"-40000", 0},
      {"0.6", 1}, {"2.5", 2}, {"1.5", 2},   {"20.5", 20}, {"19.5", 20}, {"  7", 7},
  };
  BuildKeyIndex();
  for (const auto& [answer, n] : cases) {
    SCOPED_TRACE(std::string("answer '") + answer + "'");
    const int bells = HeadlessBells();
    TypeGolfer("jones");
    Line(answer);
    EXPECT_FALSE(Add());
    if (n == 0) {
      EXPECT_EQ(HeadlessBells(), bells + 1);
      EXPECT_EQ(Row(22), Centered(" You must enter a number between 1 and 20 "));
      // After a key the question is asked again.
      TypeGolfer("jones");
      Line(answer);
      HeadlessType("x");
      Line("1");
      EXPECT_FALSE(Add());
      EXPECT_EQ(Row(22), "");
      EXPECT_EQ(Cells(9, 2, 6), "Da 1 :");
    } else {
      // The rule replaces the question, and slot n is asked first.
      EXPECT_EQ(Row(8), " " + std::string(77, '-'));
      const std::string prompt = "Da " + std::to_string(n) + " :";
      // Two columns of ten: slot 7 is on row 15 at column 2, slot 20 on row 18 at column 42.
      const int row = n <= 10 ? n + 8 : n - 2;
      const int col = n <= 10 ? 2 : 42;
      EXPECT_EQ(Cells(row, col, static_cast<int>(prompt.size())), prompt);
    }
  }
  EXPECT_EQ(RecordCount, 0);
}

TEST_F(AddGolfersTest, ScoreSlotPositions) {
  BuildKeyIndex();
  // With 20 scores: slot 20 first, 11 at the top of the right half, then 10
  // at the bottom of the left half and slot 1 last.
  const struct { int Typed; int Row; int Col; const char* Prompt; } order[] = {
      {0, 18, 42, "Da 20 :"}, {9, 9, 42, "Da 11 :"}, {10, 18, 2, "Da 10 :"}, {19, 9, 2, "Da 1 :"}};
  for (const auto& o : order) {
    SCOPED_TRACE(o.Prompt);
    TypeGolfer("jones");
    Line("20");
    TypeScores(std::vector<Typed>(o.Typed, {"605", "92", "71.5", "125"}));
    EXPECT_FALSE(Add());
    EXPECT_EQ(Cells(o.Row, o.Col, static_cast<int>(std::strlen(o.Prompt))), o.Prompt);
  }
  // The four questions of slot 20 and of slot 1.
  TypeGolfer("jones");
  Line("20");
  Line("605");
  Line("92");
  Line("71.5");
  Line("125");
  EXPECT_FALSE(Add());
  // The score label stands 13 columns into the slot for one-digit and two-digit slot numbers
  // alike; the blanks after the date make up the difference, three here and four in slot 1 below.
  EXPECT_EQ(Cells(18, 42, 18), "Da 20 :605   Sc:92");
  EXPECT_EQ(Cells(18, 61, 14), "CR:71.5 Sl:125");

  TypeGolfer("jones");
  Line("1");
  Line("605");
  Line("92");
  Line("71.5");
  EXPECT_FALSE(Add());
  EXPECT_EQ(Cells(9, 2, 30), "Da 1 :605    Sc:92 CR:71.5 Sl:");
}

TEST_F(AddGolfersTest, Confirmation) {
  BuildKeyIndex();
  TypeGolfer("jones");
  Line("5");
  TypeScores(FiveScores);
  EXPECT_FALSE(Add());
  EXPECT_EQ(Row(23), Centered("Is this correct and ready to put in file?  (Y/N)"));
  EXPECT_EQ(Cells(5, 7, 19), "(1) Key Name: JONES");
  EXPECT_EQ(Cells(7, 66, 4), "14.6");

  // Of these keys n and N alone decline; Esc, Enter and space write the record just as Y does.
  const std::pair<std::string, bool> answers[] = {
      {"n", false}, {"N", false}, {"Y", true}, {"y", true}, {Esc, true}, {"\r", true}, {" ", true}};
  int16_t expected = 0;
  for (const auto& [key, writes] : answers) {
    SCOPED_TRACE("answer '" + key + "'");
    // The counter in the name keeps stored golfers distinct, otherwise the duplicate check would
    // stop the script. The two declined answers can share golfer0d because neither is stored.
    TypeGolfer("golfer" + std::to_string(expected) + (writes ? "w" : "d"));
    Line("1");
    TypeScores(Repeated(1));
    HeadlessKey(key);
    HeadlessKey(Esc);
    EXPECT_TRUE(Add());
    if (writes) ++expected;
    EXPECT_EQ(RecordCount, expected);
    EXPECT_EQ(FileSize(), expected * RecordSize);
  }
}

// Setting the count by hand imitates a full file without writing 32767 records. The refusal comes
// right after the opening key, before a key name is asked, and the screen ends by itself once the
// message is dismissed.
TEST_F(AddGolfersTest, RefusedWhenTheIndexIsFull) {
  BuildKeyIndex();
  RecordCount = KeyIndexCapacity;
  HeadlessType("\r");
  EXPECT_FALSE(Add());
  EXPECT_EQ(Cells(22, 15, 52), " The file holds 32767 golfers: no more can be added ");
  EXPECT_EQ(HeadlessTones(), 1);

  HeadlessType("\rx");
  EXPECT_TRUE(Add());
  EXPECT_EQ(RecordCount, KeyIndexCapacity);
  EXPECT_EQ(FileSize(), 0);
}

}  // namespace
