// Browsing: the opening screen, the prefix search, the record view with its
// paging, and marking.
#include <string>
#include <vector>

#include "harness.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"

namespace {

// Fixture for the browse tests. A test queues its keys first and then runs the screen, which takes
// them in order; afterwards it checks the screen text and the shared CurrentRecord and
// CurrentIndexPos that the screen leaves behind.
class BrowseTest : public ProgramTest {
 protected:
  // The index is built from the file, so the file has to be written first. LoadFive depends on
  // this order for the positions its tests expect.
  void Load(const std::vector<GolferRecord>& golfers) {
    WriteScoresFile(golfers);
    BuildKeyIndex();
  }
  // Five golfers stored out of key-name order; in the index they stand
  // ADAMS 1, JOHNSON 2, JONES 3, JORDAN 4, SMITH 5.
  void LoadFive() {
    Load({MakeGolfer("SMITH", "Smith", "Sam"), MakeGolfer("JONES", "Jones", "Jo"),
          MakeGolfer("ADAMS", "Adams", "Al"), MakeGolfer("JORDAN", "Jordan", "Jay"),
          MakeGolfer("JOHNSON", "Johnson", "Jim")});
  }
  // Reads the same CurrentRecord that Browse hands to the screen, so it tells which golfer was
  // loaded last, whatever the screen shows.
  static std::string Shown() { return FieldTrimmed(CurrentRecord.KeyName); }
  // The record number line from column 7.
  static std::string NumberLine() { return Cells(4, 7, 26); }
  // True means the screen returned to its caller; false means the queued keys ran out while it was
  // still waiting for one. EXPECT_FALSE(Browse()) therefore says that the screen is still open,
  // and the cells can be checked as the user would see them.
  bool Browse() { return Run([] { BrowseRecords(CurrentRecord); }); }
};

// None of x, 1, blank, PgDn and the Up key may open the search or leave. All are used up in one
// run, which must still end with the opening line on view and no Key Name prompt.
TEST_F(BrowseTest, OpeningScreenActsOnlyOnEnterAndEsc) {
  LoadFive();
  HeadlessType("x1 ");
  HeadlessKey(PgDn);
  HeadlessKey(ScanKey(ScanUp));
  EXPECT_FALSE(Browse());
  EXPECT_NE(Row(2).find("B R O W S E    R E C O R D S"), std::string::npos);
  EXPECT_EQ(Row(4), std::string(25, ' ') + "Press <Enter> to view a record");
  EXPECT_EQ(Row(5).find("Key Name:"), std::string::npos);

  HeadlessKey(Esc);
  EXPECT_TRUE(Browse());
}

// JOHNSON, JONES and JORDAN all begin with JO, and the lowest in the index wins: JOHNSON at
// position 2, although it is stored last in the file. The lower case "jo" also shows that the
// typed text is matched as capitals.
TEST_F(BrowseTest, PrefixSearchShowsFirstMatchInKeyOrder) {
  LoadFive();
  HeadlessType("\rjo\r");
  EXPECT_FALSE(Browse());
  EXPECT_EQ(Shown(), "JOHNSON");
  EXPECT_EQ(CurrentIndexPos, 2);
  EXPECT_EQ(NumberLine(), "    Record Number: 2 of 5 ");
  EXPECT_EQ(Row(21), std::string(4, ' ') +
                         " Press <PgUp> for Previous record, <PgDn> for Next record, <P> to print");
  // The offset from find counts from 0, so 11 means that the text begins in column 12.
  EXPECT_EQ(Row(23).find("Press <R> to revise a Record, <Esc> to exit to MAIN MENU."), 11u);
}

TEST_F(BrowseTest, OneFindsFirstGolferUnlessAKeyBeginsWithOne) {
  struct Case {
    std::vector<std::string> Keys;
    std::string Expected;
    int Position;
  };
  // In the first case no key begins with 1, so the answer 1 means the first golfer, ADAMS. In the
  // second the index runs 0ZERO, 12TH, 1STTEE, ADAMS: the prefix search must win and give 12TH at
  // position 2, where "first golfer" would have given 0ZERO at 1.
  const std::vector<Case> cases = {
      {{"BAKER", "ADAMS"}, "ADAMS", 1},
      {{"ADAMS", "1STTEE", "0ZERO", "12TH"}, "12TH", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    // The cases share one fixture object, so each starts by closing the file and clearing the
    // keys, the screen and the program state. Without this a case could pass or fail on what the
    // one before it left.
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    std::vector<GolferRecord> golfers;
    for (const std::string& k : c.Keys) golfers.push_back(MakeGolfer(k, "Last", "First"));
    Load(golfers);
    HeadlessType("\r1\r");
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Shown(), c.Expected);
    EXPECT_EQ(CurrentIndexPos, c.Position);
  }
}

TEST_F(BrowseTest, SearchFailuresShowTheirMessageThenTheOpeningScreen) {
  struct Case {
    std::string Typed;
    std::string Message;
  };
  // "jonesx" is longer than the stored JONES: the typed text must be the beginning of a key, and a
  // key that begins the typed text is no match.
  const std::vector<Case> cases = {
      {"\r", "You MUST enter a Key Name or 1"},
      {"zz\r", "That Key Name was not Found"},
      {"jonesx\r", "That Key Name was not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    LoadFive();
    // No key is left for the message, so the run stops with it on view and row 22 can be read.
    HeadlessType("\r" + c.Typed);
    EXPECT_FALSE(Browse());
    EXPECT_NE(Row(22).find(c.Message), std::string::npos);

    // The key that dismisses the message brings the opening screen back.
    HeadlessReset();
    HeadlessType("\r" + c.Typed + " ");
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Row(4), std::string(25, ' ') + "Press <Enter> to view a record");
    EXPECT_EQ(Row(22), "");
  }
}

TEST_F(BrowseTest, EscWhileTypingTheKeyNameGoesBackToTheOpeningScreen) {
  LoadFive();
  // The Esc is the last key. If it left the browse screen altogether, Browse would return true
  // instead of waiting at the opening screen.
  HeadlessType("\rjo");
  HeadlessKey(Esc);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(HeadlessTones(), 0);  // no message
  EXPECT_EQ(Row(4), std::string(25, ' ') + "Press <Enter> to view a record");
}

TEST_F(BrowseTest, NoGolfers) {
  // With an empty index the two kinds of search part ways: a prefix gets the usual message, while
  // 1 has no first golfer to show and ends the screen.
  Load({});
  HeadlessType("\rjo\r");
  EXPECT_FALSE(Browse());
  EXPECT_NE(Row(22).find("That Key Name was not Found"), std::string::npos);

  HeadlessReset();
  HeadlessType("\r1\r");
  EXPECT_TRUE(Browse());  // straight back to the main menu
}

TEST_F(BrowseTest, PagingWrapsAround) {
  struct Case {
    std::vector<std::string> Keys;  // stored in this order
    std::string Start;              // prefix typed
    std::string Key;                // PgUp or PgDn
    std::string Expected;
    std::string Line;
  };
  // Stored as C, A, B, the golfers stand A 1, B 2, C 3 in the index, and the number line shows
  // that position, not the place in the file: C is the file's first record but reads "3 of 3".
  // PgDn from 3 goes to 1 and PgUp from 1 goes to 3; a single golfer comes back to itself both
  // ways.
  const std::vector<Case> cases = {
      {{"C", "A", "B"}, "c", PgDn, "A", "    Record Number: 1 of 3 "},
      {{"C", "A", "B"}, "a", PgUp, "C", "    Record Number: 3 of 3 "},
      {{"C", "A", "B"}, "b", PgDn, "C", "    Record Number: 3 of 3 "},
      {{"C", "A", "B"}, "b", PgUp, "A", "    Record Number: 1 of 3 "},
      {{"A"}, "a", PgDn, "A", "    Record Number: 1 of 1 "},
      {{"A"}, "a", PgUp, "A", "    Record Number: 1 of 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Keys.size()) + " golfers from " + c.Start +
                 (c.Key == PgUp ? " PgUp" : " PgDn"));
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    std::vector<GolferRecord> golfers;
    for (const std::string& k : c.Keys) golfers.push_back(MakeGolfer(k, "Last " + k, "First"));
    Load(golfers);
    HeadlessType("\r" + c.Start + "\r");
    HeadlessKey(c.Key);
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Shown(), c.Expected);
    EXPECT_EQ(NumberLine(), c.Line);
    // The last name is made from the key, so this proves that the card was redrawn for the new
    // golfer and not just the number line.
    EXPECT_NE(Row(6).find("Last " + c.Expected), std::string::npos);
  }
}

TEST_F(BrowseTest, OtherKeysInTheRecordViewLeaveForTheMenu) {
  // The unnamed extended key (Ctrl-PgDn, Shift-Left...) and Alt-A are keys
  // no screen acts on: back to the menu, nothing else opened.
  const std::vector<std::string> keys = {Esc, Enter, " ", "Q", ScanKey(ScanUp), ScanKey(ScanF1),
                                         ScanKey(ScanUnnamed), ScanKey(30)};
  for (const std::string& key : keys) {
    // Names the case by the last byte of the key, as a number because many of these keys do not
    // print. Going through unsigned char keeps the number from turning negative.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(key.back())));
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    LoadFive();
    HeadlessType("\rjon\r");
    HeadlessKey(key);
    EXPECT_TRUE(Browse());
    EXPECT_EQ(HeadlessKeysLeft(), 0);
  }
}

TEST_F(BrowseTest, EscThenEnterAtThePrintQuestionStaysInTheRecordView) {
  for (int pause : {0, 2}) {
    SCOPED_TRACE(pause == 0 ? "Enter at once" : "Enter two seconds later");
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    LoadFive();
    HeadlessType("\rjon\rP");
    HeadlessKey(Esc);
    if (pause > 0) HeadlessPause(pause);
    HeadlessType("\r");
    // At once the Enter is the question's: the record view waits on. Later it
    // is the record view's own key, which leaves for the menu.
    EXPECT_EQ(Browse(), pause > 0);
    EXPECT_EQ(Shown(), "JONES");
    if (pause == 0) {
      EXPECT_EQ(NumberLine(), "    Record Number: 3 of 5 ");
    }
    // Whichever way the Enter went, Esc at the question must have kept anything from being
    // printed.
    EXPECT_FALSE(FileExists("Printer.txt"));
  }
}

TEST_F(BrowseTest, MarkThenUnmarkWritesOnlyThatRecord) {
  LoadFive();
  const std::string before = ReadFile("Scores.Ran");
  HeadlessType("\rjones\r");
  EXPECT_FALSE(Browse());
  // The card as it looks without marking; the runs below must end with the very same screen.
  const std::string card = HeadlessScreen();

  // JONES is record 2 of the file; lower case m acts as M.
  HeadlessReset();
  HeadlessType("\rjones\rm");
  EXPECT_FALSE(Browse());
  std::string after = ReadFile("Scores.Ran");
  ASSERT_EQ(after.size(), before.size());
  // Record 2 starts at byte RecordSize, as the file has no header before record 1.
  EXPECT_EQ(after[RecordSize + OffMark], '*');
  // Puts the old mark byte back, so that comparing the whole file proves that no other byte was
  // written.
  after[RecordSize + OffMark] = before[RecordSize + OffMark];
  EXPECT_EQ(after, before);
  EXPECT_EQ(HeadlessScreen(), card);

  HeadlessReset();
  HeadlessType("\rjones\rU");
  EXPECT_FALSE(Browse());
  // U must restore the exact byte that was there before the mark, not merely something other than
  // "*".
  EXPECT_EQ(ReadFile("Scores.Ran"), before);
  EXPECT_EQ(HeadlessScreen(), card);
}

}  // namespace
