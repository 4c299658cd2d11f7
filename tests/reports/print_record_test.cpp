// The printed record: the choice screen, the personal block, the score slots.
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "reports/reports.h"

namespace {

const std::string Eq77(77, '=');


// The text must not be longer than width, since the subtraction is unsigned.
std::string Pad(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

// The nine lines both modes print, for the given key name and handicap text.
std::vector<std::string> PersonalBlock(const std::string& key, const std::string& handicap,
                                       const std::string& total) {
  // Start date and names are those PrintRecordTest::SetUp stores; only the three arguments vary.
  // The 20-character key name from column 24 ends at 43, past the 42 where the start date belongs,
  // so that opens a new line. The 15-character last name ends at 38 and leaves room for the first
  // name beside it.
  return {
      "      ",
      Eq77,
      At({{7, "(1)    Key Name: "}, {24, Pad(key, 20)}}),
      At({{42, "(2) Start Date: "}, {58, "03-15-21"}}),
      At({{7, "(3)   Last Name: "}, {24, "Smith          "}, {42, "(4) First Name: "}, {58, "John      "}}),
      At({{7, "(5) Current Handicap:"}, {29, handicap}}),
      At({{7, "(6) Total Scores:"}, {24, total}}),
      "      ",
      Eq77,
  };
}

class PrintRecordTest : public ProgramTest {
 protected:
  void SetUp() override {
    // The base goes first because it puts the program state back to its start values; the record
    // is filled in after that. No scores file is written: PrintRecord works from the record it is
    // handed.
    ProgramTest::SetUp();
    CurrentRecord = MakeGolfer("SMITHJ", "Smith", "John",
                               {{620, 85, 71.5f, 113}, {-12, 90, 70.25f, 125}, {1015, 102, 69.0f, 98}},
                               9.44f, ' ', "03-15-21");
  }
  // Answers the choice question and Enter. False means the routine was still waiting for a key at
  // the end.
  bool PrintWith(const std::string& answer) {
    HeadlessType(answer + "\r");
    return Run([] { PrintRecord(CurrentRecord); });
  }
};

TEST_F(PrintRecordTest, ChoiceScreen) {
  HeadlessType("a");   // no Enter: the script ends while the answer is typed
  EXPECT_FALSE(Run([] { PrintRecord(CurrentRecord); }));
  // The first name is shown at its full 10 characters, which accounts for the gap before the last
  // name.
  EXPECT_EQ(Row(1), "Printing record of John      Smith");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), std::string(77, '-'));
  EXPECT_EQ(Row(5), "Enter <A>ll to print all personal and other data.");
  EXPECT_EQ(Row(6), "Enter <P>artial to only name and handicap data");
  EXPECT_EQ(Row(7), "Enter choice? a");
}

TEST_F(PrintRecordTest, AllPrintsThe32LineRecord) {
  auto slot = [](int k, const std::string& date, const std::string& score, const std::string& rating,
                 const std::string& slope) {
    // The slot number always takes two places, so the values line up for 1 to 20.
    std::string n = (k < 10 ? " " : "") + std::to_string(k) + ":";
    return At({{3, "Date" + n + date}, {23, "Score" + n + score}, {43, "Crs Rtg" + n + rating},
               {63, "Slope" + n + slope}});
  };
  // 9 personal lines, 20 slots, a rule and two blank lines make 32. Numbers carry a blank or a
  // minus in front and a blank behind: 620 gives " 620 ", -12 gives "-12 ", and 69.0 loses its
  // decimals.
  std::vector<std::string> expected = PersonalBlock("SMITHJ", " 9.4", " 3 ");
  expected.push_back(slot(1, " 620 ", " 85 ", " 71.5 ", " 113 "));
  expected.push_back(slot(2, "-12 ", " 90 ", " 70.25 ", " 125 "));
  expected.push_back(slot(3, " 1015 ", " 102 ", " 69 ", " 98 "));
  // Slots without a score stay zero from MakeGolfer and are printed all the same.
  for (int k = 4; k <= 20; ++k) expected.push_back(slot(k, " 0 ", " 0 ", " 0 ", " 0 "));
  expected.push_back(std::string(79, '='));
  expected.push_back("");
  expected.push_back("");
  ASSERT_EQ(expected.size(), 32u);

  ASSERT_TRUE(PrintWith("a"));
  EXPECT_EQ(PrinterLines(), expected);
  EXPECT_EQ(KeyPressed, "a");   // as typed, not upper-cased
  EXPECT_EQ(Cells(2, 21, 40), " B  R  O  W  S  E   R  E  C  O  R  D  S ");
  EXPECT_EQ(Cells(1, 1, 1), "\u2554");

  // The 10th slot's labels lose their blank.
  EXPECT_EQ(PrinterLines()[9 + 9], slot(10, " 0 ", " 0 ", " 0 ", " 0 "));
  EXPECT_EQ(PrinterLines()[18].substr(2, 7), "Date10:");
}

TEST_F(PrintRecordTest, AnswersAndWhatTheyPrint) {
  struct Case {
    std::string Typed;
    std::size_t Lines;   // 0: nothing printed
  };
  // Only a P, in either case and with outer blanks ignored, gives the short form. Other answers,
  // even an empty one, print everything, except for the two that give up.
  const std::vector<Case> cases = {
      {"A", 32}, {"a", 32}, {"X", 32}, {"", 32}, {"all of it", 32},
      {"P", 9}, {"p", 9}, {" p ", 9},
      {"\" \"", 0},    // exactly one blank (only a quoted entry keeps it)
      {"\x1b", 0},     // Esc ends the entry at once
  };
  for (const Case& c : cases) {
    std::remove("Printer.txt");
    HeadlessReset();
    // Esc goes without an Enter, which would be left unread because the entry has already ended.
    if (c.Typed == "\x1b") {
      HeadlessKey(c.Typed);
    } else {
      HeadlessType(c.Typed + "\r");
    }
    ASSERT_TRUE(Run([] { PrintRecord(CurrentRecord); })) << c.Typed;
    if (c.Lines == 0) {
      EXPECT_FALSE(FileExists("Printer.txt")) << c.Typed;
      // Giving up leaves the screen blank, while a print brings the record view back.
      for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), "") << c.Typed << " row " << r;
    } else {
      EXPECT_EQ(PrinterLines().size(), c.Lines) << c.Typed;
      EXPECT_EQ(Cells(2, 21, 40), " B  R  O  W  S  E   R  E  C  O  R  D  S ") << c.Typed;
    }
  }
}

TEST_F(PrintRecordTest, PersonalBlockLayout) {
  struct Case {
    std::string Key;
    float Handicap;
    std::string HandicapText;
  };
  // The handicap field is four characters: 9.44 is padded to " 9.4", -2.5 just fits, and 123.4
  // overflows and is marked with "%". The 20-letter key fills its field with no padding.
  const std::vector<Case> cases = {
      {"ABE", 9.44f, " 9.4"},
      {"ABCDEFGHIJKLMNOPQRST", 12.35f, "12.4"},
      {"SMITHJ", 123.4f, "%123.4"},
      {"SMITHJ", -2.5f, "-2.5"},
  };
  for (const Case& c : cases) {
    std::remove("Printer.txt");
    SetField(CurrentRecord.KeyName, c.Key);
    CurrentRecord.Handicap = c.Handicap;
    ASSERT_TRUE(PrintWith("P"));
    // "(2) Start Date: " goes to its own line whatever the key's length: the
    // key field always ends at column 43.
    EXPECT_EQ(PrinterLines(), PersonalBlock(c.Key, c.HandicapText, " 3 ")) << c.Key;
  }
}

TEST_F(PrintRecordTest, PrinterFailureIsShownAndTheRecordViewComesBack) {
  // This device opens normally but refuses each write as if the disk were full, so the failure
  // comes from writing, not from opening.
  setenv("PARLENZA_PRINTER", "/dev/full", 1);
  HeadlessType("A\r");
  EXPECT_FALSE(Run([] { PrintRecord(CurrentRecord); }));   // waiting on the message
  // Centred like other messages: 50 characters leave 15 blanks on the left, so it starts at column
  // 16.
  EXPECT_EQ(Cells(22, 16, 50), "Cannot write to /dev/full: No space left on device");
  EXPECT_EQ(HeadlessTones(), 1);

  // The device is still set and the print fails again; x answers the message, and the record view
  // must return with row 22 empty.
  HeadlessReset();
  HeadlessType("A\r");
  HeadlessKey("x");
  ASSERT_TRUE(Run([] { PrintRecord(CurrentRecord); }));
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Cells(2, 21, 40), " B  R  O  W  S  E   R  E  C  O  R  D  S ");
}

}  // namespace
