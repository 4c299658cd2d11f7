// The club list: the questions, the heading, the golfer lines and the pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "reports/reports.h"

namespace {

const std::string Eq77(77, '=');


// The heading is 12 lines, so the first golfer is element 12 of PrinterLines and the group line
// element 6. The default group line is in capitals although PrintClubList types the name in small
// letters.
std::vector<std::string> Heading(const std::string& groupLine = At({{20, " * * * NORTH CLUB * * * "}})) {
  return {"", "", "", "", "", Eq77, groupLine, std::string(77, '-'), " LIST DATE :06-15-2024", Eq77,
          At({{1, " LAST NAME"}, {15, "FIRST NAME"}, {29, "START DATE"}, {43, "TOTAL SCORES"}, {57, "HANDICAP"}}),
          Eq77};
}
// A foot is six lines and follows 60 lines of heading and golfers, which makes the 66-line page.
// Its page number is the third line, so on page 1 it is element 62.
const std::vector<std::string> Foot1 = {"", "", "Page #: 1 ", "", "", ""};
const std::vector<std::string> Foot2 = {"", "", "Page #: 2 ", "", "", ""};

// Zero-padded so that text order is number order: G009 comes before G010, and the index order of
// the keys is the order of i.
std::string Num3(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", i);
  return buf;
}

// Golfer i of a generated club: key G001.., 5 scores each, handicap i % 30.
GolferRecord Member(int i) {
  GolferRecord r = MakeGolfer("G" + Num3(i), "Last" + Num3(i), "Fi" + Num3(i), {}, float(i % 30), ' ', "01-02-24");
  // MakeGolfer was given no scores and so stored a total of none; the text put over it is what the
  // list reads.
  SetField(r.TotalScores, " 5 ");
  return r;
}
// The line expected for Member(i); the i % 30 rule and the fixed texts must stay in step with it.
// The handicap is four characters wide: golfer 9 gives " 9.0", golfer 48 gives "18.0".
std::string MemberLine(int i) {
  int h = i % 30;
  std::string fixed = (h < 10 ? " " : "") + std::to_string(h) + ".0";
  return At({{1, "Last" + Num3(i)}, {15, "Fi" + Num3(i)}, {29, "01-02-24"}, {43, " 5 "}, {57, fixed}});
}

class PrintListTest : public ProgramTest {
 protected:
  // Written in reverse key order: the list must come out in index order.
  void StoreClub(int n) {
    std::vector<GolferRecord> club;
    for (int i = n; i >= 1; --i) club.push_back(Member(i));
    StoreRecords(club);
  }
  void StoreRecords(const std::vector<GolferRecord>& records) {
    WriteScoresFile(records);
    // The index is built from the file just written, so it must be rebuilt after each new set of
    // records.
    BuildKeyIndex();
  }
  // Types the group, the date and the bare Enter that starts printing. False means PrintList was
  // still waiting for a key when these ran out, as it does on a printer message.
  bool PrintClubList(const std::string& group = "north club") {
    HeadlessType(group + "\r06-15-2024\r\r");
    return Run([] { PrintList(CurrentRecord); });
  }
  static std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  static std::vector<std::string> Members(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i) lines.push_back(MemberLine(i));
    return lines;
  }
};

TEST_F(PrintListTest, QuestionsScreen) {
  StoreClub(1);
  HeadlessType("north club\r06-15-2024\r");   // the script ends at the wait
  EXPECT_FALSE(Run([] { PrintList(CurrentRecord); }));
  EXPECT_EQ(Cells(2, 25, 31), "P R I N T  E N T I R E  L I S T");
  EXPECT_EQ(Cells(4, 19, 44), "Press <Enter> to print a list of all records");
  EXPECT_EQ(Cells(5, 24, 34), "Press <Esc> to return to Main Menu");
  EXPECT_EQ(Cells(7, 1, 48), "\u2551     Input name of your golf group:? north club");
  EXPECT_EQ(Cells(8, 1, 47), "\u2551     Enter Date to be put on list.? 06-15-2024");
  EXPECT_EQ(Cells(9, 7, 53), "Put paper in printer on first line below perforation.");
  EXPECT_EQ(Cells(10, 7, 30), " Press <CR> to begin printing.");
  // Nothing may reach the printer file before the wait for paper is answered.
  EXPECT_FALSE(FileExists("Printer.txt"));
}

TEST_F(PrintListTest, PagesByClubSize) {
  struct Case {
    int Golfers;
    std::vector<std::string> Sheet;
  };
  // Page 1 holds 48 golfers: 12 heading lines + 48 + 6 foot lines = 66. Later pages have no
  // heading and hold 60, so golfers 49 to 108 fill page 2. A page that is exactly full gets its
  // foot at once, and the closing rule comes after it; a part-filled last page gets no foot.
  const std::vector<Case> cases = {
      {0, Join({Heading(), {Eq77}})},
      {3, Join({Heading(), Members(1, 3), {Eq77}})},
      {48, Join({Heading(), Members(1, 48), Foot1, {Eq77}})},
      {49, Join({Heading(), Members(1, 48), Foot1, Members(49, 49), {Eq77}})},
      {108, Join({Heading(), Members(1, 48), Foot1, Members(49, 108), Foot2, {Eq77}})},
  };
  for (const Case& c : cases) {
    // Each case must read only its own print.
    std::remove("Printer.txt");
    StoreClub(c.Golfers);
    ASSERT_TRUE(PrintClubList()) << c.Golfers;
    std::vector<std::string> got = PrinterLines();
    EXPECT_EQ(got, c.Sheet) << c.Golfers << " golfers";
    // An empty club has no last golfer to check.
    if (c.Golfers > 0) {
      // The last golfer printed is left in the record buffer.
      EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), "G" + Num3(c.Golfers));
      EXPECT_EQ(CurrentIndexPos, c.Golfers);
    }
  }
  EXPECT_EQ(Cells(14, 27, 28), "Press <Esc> to quit printing");
}

TEST_F(PrintListTest, GolferValues) {
  // Totals are stored as text and printed as numbers: " 20" comes out as " 20 " and an all-blank
  // field as " 0 ". Handicaps are rounded to one decimal in four characters, so 12.35 gives
  // "12.4", and 123.4, which is too wide, is printed whole behind a "%".
  GolferRecord twenty = MakeGolfer("ADAMS", "Adams", "Ann", {}, 12.35f, ' ', "03-15-21");
  SetField(twenty.TotalScores, " 20");
  GolferRecord blank = MakeGolfer("BROWN", "Brown", "Bob", {}, 0.4f);
  SetField(blank.TotalScores, "   ");
  GolferRecord marked = MakeGolfer("COLE", "Cole", "", {}, 123.4f, '*');
  SetField(marked.TotalScores, "2.5");   // halves go to the even number
  StoreRecords({marked, blank, twenty});
  ASSERT_TRUE(PrintClubList());
  EXPECT_EQ(PrinterLines(), Join({Heading(),
                                  {At({{1, "Adams"}, {15, "Ann"}, {29, "03-15-21"}, {43, " 20 "}, {57, "12.4"}}),
                                   At({{1, "Brown"}, {15, "Bob"}, {29, "01-01-24"}, {43, " 0 "}, {57, " 0.4"}}),
                                   // No first name: the head at 15 moves on to 29.
                                   At({{1, "Cole"}, {29, "01-01-24"}, {43, " 2 "}, {57, "%123.4"}}),
                                   Eq77}}));
}

TEST_F(PrintListTest, TwoGolfersOfOneKeyNameAreBothListed) {
  StoreRecords({MakeGolfer("DUP", "First", "One"), MakeGolfer("DUP", "Second", "Two")});
  ASSERT_TRUE(PrintClubList());
  std::vector<std::string> lines = PrinterLines();
  // 12 heading lines, two golfers and the closing rule.
  ASSERT_EQ(lines.size(), 15u);
  std::vector<std::string> names = {lines[12].substr(0, 6), lines[13].substr(0, 6)};
  // Sorted because the test leaves open which of two equal keys comes first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"First ", "Second"}));
}

// A last name of 14 or 15 characters pushes the handicap onto a line of its
// own; the page counts it, so a page never passes 66 lines.
TEST_F(PrintListTest, LongLastNamesWrapAndCountOnThePage) {
  std::string longName = "Montgomery-Ash";   // 14
  // The 14 characters fill the first column zone, so every later value moves one zone on: first
  // name to 29, date to 43, total to 57. The handicap is what is left for the next line;
  // substr(56) takes it from the normal line at column 57, "10.0" for golfer 10.
  auto longLine = [&](int i) {
    return std::vector<std::string>{
        At({{1, longName}, {29, "Fi" + Num3(i)}, {43, "01-02-24"}, {57, " 5 "}}),
        MemberLine(i).substr(56)};
  };
  struct Case {
    const char* Name;
    int LongAt;   // the golfer with the long name
    std::vector<std::string> Sheet;
  };
  // In the first case the page is full after golfer 47: 12 + 9 + 2 + 37 = 60 lines. In the second,
  // 12 + 47 leaves one line where two are needed.
  const std::vector<Case> cases = {
      {"early: the page takes one golfer fewer", 10,
       Join({Heading(), Members(1, 9), longLine(10), Members(11, 47), Foot1, Members(48, 48), {Eq77}})},
      // 59 lines used, two needed: a blank line keeps the foot in its place
      // and the golfer starts page 2.
      {"on the last line of the page", 48,
       Join({Heading(), Members(1, 47), {""}, Foot1, longLine(48), {Eq77}})},
  };
  for (const Case& c : cases) {
    std::remove("Printer.txt");
    std::vector<GolferRecord> club;
    for (int i = 1; i <= 48; ++i) {
      club.push_back(Member(i));
      if (i == c.LongAt) SetField(club.back().LastName, longName);
    }
    StoreRecords(club);
    ASSERT_TRUE(PrintClubList()) << c.Name;
    std::vector<std::string> got = PrinterLines();
    EXPECT_EQ(got, c.Sheet) << c.Name;
    // Whatever wrapped above, 60 body lines and the foot's two blank ones come before the page
    // number.
    EXPECT_EQ(std::find(got.begin(), got.end(), "Page #: 1 ") - got.begin(), 62) << c.Name;
  }
}

TEST_F(PrintListTest, GroupNameUpperCasedAndALongOneWraps) {
  std::string group = "the royal and ancient golf club of st andrews xy";   // 48
  std::string upper = "THE ROYAL AND ANCIENT GOLF CLUB OF ST ANDREWS XY";
  StoreClub(48);
  ASSERT_TRUE(PrintClubList(group));
  // 19 blanks, the 7 characters of " * * * " and 48 of name end at column 74. The closing 7 would
  // reach column 81, so they are expected on a line of their own, inserted right after the group
  // line.
  std::vector<std::string> heading = Heading(At({{20, " * * * " + upper}}));
  heading.insert(heading.begin() + 7, " * * * ");
  // With a 13-line heading one golfer fewer fits: 13 + 47 + 6 = 66.
  EXPECT_EQ(PrinterLines(), Join({heading, Members(1, 47), Foot1, Members(48, 48), {Eq77}}));
}

TEST_F(PrintListTest, EscapeStopsTheListOrThePrint) {
  StoreClub(5);
  struct Case {
    const char* Name;
    std::vector<std::string> Keys;
    std::vector<std::string> Sheet;   // empty: nothing printed
  };
  const std::vector<Case> cases = {
      {"Esc at the group question", {"\x1b"}, {}},
      {"Esc at the date question", {"north club\r", "\x1b"}, {}},
      {"Esc at the wait", {"north club\r", "06-15-2024\r", "\x1b"}, {}},
      // Other keys read while printing are dropped; Esc stops before the next
      // golfer and the closing rule still comes.
      {"Esc during printing", {"north club\r", "06-15-2024\r", "\r", "x", "y", "\x1b"},
       Join({Heading(), Members(1, 2), {Eq77}})},
  };
  for (const Case& c : cases) {
    std::remove("Printer.txt");
    // Drops keys and screen text of the case before; the stored club and its index serve all
    // cases.
    HeadlessReset();
    for (const std::string& k : c.Keys) HeadlessType(k);
    ASSERT_TRUE(Run([] { PrintList(CurrentRecord); })) << c.Name;
    // No key may be left over, or it would answer the next question the program asks.
    EXPECT_EQ(HeadlessKeysLeft(), 0) << c.Name;
    if (c.Sheet.empty()) {
      EXPECT_FALSE(FileExists("Printer.txt")) << c.Name;
    } else {
      EXPECT_EQ(PrinterLines(), c.Sheet) << c.Name;
    }
  }
}

TEST_F(PrintListTest, PrinterFailureIsShownAndTheMenuComesBack) {
  StoreClub(3);
  setenv("PARLENZA_PRINTER", "/nonexistent-dir/list.txt", 1);
  EXPECT_FALSE(PrintClubList());   // waiting on the message
  std::string message = "Cannot open /nonexistent-dir/list.txt: No such file or directory";   // 64
  // The message is centred in 80 columns: (80 - 64) / 2 blanks, so it starts at column 9.
  EXPECT_EQ(Cells(22, 9, 64), message);
  EXPECT_EQ(HeadlessTones(), 1);

  // The printer path is still set, so this run fails too; the extra x answers the message, which
  // must then be gone from row 22.
  HeadlessReset();
  HeadlessType("north club\r06-15-2024\r\rx");
  EXPECT_TRUE(Run([] { PrintList(CurrentRecord); }));
  EXPECT_EQ(Row(22), "");
}

}  // namespace
