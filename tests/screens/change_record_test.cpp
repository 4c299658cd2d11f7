// Changing a record: the choice loop, the five fields, the duplicate test and
// the save with its index update.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"

namespace {

// The record in its stored form. Comparing these bytes covers the whole stored record at once, and
// the same string can be set into an expected copy of the file.
std::string Bytes(const GolferRecord& r) {
  unsigned char b[RecordSize];
  EncodeRecord(r, b);
  return std::string(reinterpret_cast<const char*>(b), RecordSize);
}

// Fixture for the change tests. Load takes copies of the file and the index, LoadSmith also of the
// record in memory, and the checks compare against these copies after the screen has run. File
// number and index position differ on purpose: SMITH is record 3 but stands at position 4.
class ChangeRecordTest : public ProgramTest {
 protected:
  // Records 1 to 4 of the file; in the index they stand
  // ABCDEFGHIJKLMNOPQRST 1, ADAMS 2, JONES 3, SMITH 4.
  void Load() {
    WriteScoresFile({MakeGolfer("ADAMS", "Adams", "Al", {{501, 85, 69.8f, 113}}, 1.5f),
                     MakeGolfer("JONES", "Jones", "Jo"),
                     MakeGolfer("SMITH", "Smith", "Sam", {{601, 90, 71.5f, 125}}, 12.5f),
                     MakeGolfer("ABCDEFGHIJKLMNOPQRST", "Long", "Les")});
    BuildKeyIndex();
    Before = ReadFile("Scores.Ran");
    // Must come after BuildKeyIndex, since it copies the finished index that IndexUnchanged
    // compares with.
    std::memcpy(IndexBefore, KeyIndex, sizeof IndexBefore);
  }
  // SMITH loaded and on view, as the record view leaves it.
  void LoadSmith() {
    Load();
    // ChangeRecord works on the golfer already loaded, so the search has to set both CurrentRecord
    // and CurrentIndexPos first. An ASSERT that fails here leaves this helper but not the test
    // that called it.
    ASSERT_TRUE(FindKeyExact("SMITH", CurrentRecord));
    ASSERT_EQ(CurrentIndexPos, 4);
    Loaded = CurrentRecord;
    ShowRecordCard(CurrentRecord);
  }
  // Gives each case of a loop a fresh file, index, screen and key queue. The file is closed before
  // LoadSmith writes it anew.
  void Restart() {
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    LoadSmith();
  }
  bool Change() { return Run([] { ChangeRecord(CurrentRecord); }); }
  bool Browse() { return Run([] { BrowseRecords(CurrentRecord); }); }
  // The file as before except record n, which holds the given bytes.
  void ExpectFile(int n, const std::string& record) {
    std::string expected = Before;
    expected.replace((n - 1) * RecordSize, RecordSize, record);
    EXPECT_EQ(ReadFile("Scores.Ran"), expected);
  }
  bool IndexUnchanged() const { return std::memcmp(IndexBefore, KeyIndex, sizeof IndexBefore) == 0; }

  std::string Before;
  GolferRecord Loaded{};
  // Entries are used from 1, so four golfers need five. A golfer added to Load needs a larger
  // array, or the last entry goes unchecked.
  KeyIndexEntry IndexBefore[5];
};

TEST_F(ChangeRecordTest, OpeningLineAndChoiceLines) {
  LoadSmith();
  EXPECT_FALSE(Change());
  EXPECT_EQ(Cells(2, 24, 34), "   C H A N G E    R E C O R D S   ");
  EXPECT_EQ(Row(4), "  Press <Enter> to change records or <Esc> to return to Main Menu");

  // Every run enters ChangeRecord from the start, so each script repeats the Enter that gets past
  // the opening line.
  HeadlessType("\r");
  EXPECT_FALSE(Change());
  EXPECT_EQ(Row(21), "  Press <S> to save this record as shown.");
  EXPECT_EQ(Row(22), "  Press <Esc> to quit without saving changes.");
  EXPECT_EQ(Row(23), "  Press any other key to make changes.");

  HeadlessType("\rx");
  EXPECT_FALSE(Change());
  EXPECT_EQ(Row(21), "  Enter the number of the field to change ( 1 to 5):?");
  EXPECT_EQ(Row(23), "");
}

TEST_F(ChangeRecordTest, EscLeavesTheStoredGolferUnchanged) {
  // The last script changes the last name, the key name and the count before Esc, so it shows that
  // edits stay in memory until S. The other two leave from the opening line and from the choice
  // lines.
  const std::vector<std::vector<std::string>> scripts = {
      {Esc},
      {"\r", Esc},
      {"\r", "x", "3\rBrown\r", "x", "1\rnewkey\r", "x", "5\r7\r", Esc},
  };
  for (const std::vector<std::string>& script : scripts) {
    SCOPED_TRACE(script.size());
    Restart();
    for (const std::string& keys : script) HeadlessType(keys);
    EXPECT_TRUE(Change());
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    EXPECT_EQ(ReadFile("Scores.Ran"), Before);
    EXPECT_TRUE(IndexUnchanged());
    // Still SMITH's position, even after the script that typed a new key name.
    EXPECT_EQ(CurrentIndexPos, 4);
  }
}

TEST_F(ChangeRecordTest, FieldNumbersOtherThanOneToFiveDoNothing) {
  LoadSmith();
  HeadlessType("\r");
  // The x opens the field question and the answer is followed by Enter, which must lead back to
  // the choice lines. "1.0" and "5x" would pass as 1 and 5 if the answer were read as a number; a
  // field wrongly opened would swallow the keys that follow and upset the counts below.
  for (const char* answer : {"0", "6", "12", "", "1.0", "5x", "-1"}) HeadlessType(std::string("x") + answer + "\r");
  HeadlessType("S");
  EXPECT_TRUE(Change());
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  EXPECT_EQ(Bytes(CurrentRecord), Bytes(Loaded));
  EXPECT_EQ(ReadFile("Scores.Ran"), Before);
  EXPECT_TRUE(IndexUnchanged());
}

TEST_F(ChangeRecordTest, DuplicateKeyNameIsRefused) {
  struct Case {
    std::string Typed;
    std::string Message;
  };
  // Each typed name is compared in capitals with all stored keys, the golfer's own included. The
  // 26 letters match only after the cut to 20, yet the message shows the name as typed, uncut.
  const std::vector<Case> cases = {
      {"JONES", " JONES is a duplicate Key Name "},
      {"smith", " SMITH is a duplicate Key Name "},  // the golfer's own
      // Cut to 20 characters it is the stored ABCDEFGHIJKLMNOPQRST.
      {"abcdefghijklmnopqrstuvwxyz", " ABCDEFGHIJKLMNOPQRSTUVWXYZ is a duplicate Key Name "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Restart();
    HeadlessType("\rx1\r" + c.Typed + "\r");
    EXPECT_FALSE(Change());
    // The trailing blank of the message is trimmed because Row gives a line without its trailing
    // blanks.
    EXPECT_NE(Row(22).find(TrimRight(c.Message)), std::string::npos);
    EXPECT_NE(Row(23).find(" Press any key to continue"), std::string::npos);
    EXPECT_EQ(Row(21), "");
    EXPECT_EQ(HeadlessBells(), 1);
    // Neither the other golfer loaded nor the position moved.
    EXPECT_EQ(CurrentIndexPos, 4);
    EXPECT_EQ(Bytes(CurrentRecord), Bytes(Loaded));

    // After the refusal a change of last name saves only this record.
    HeadlessType("\rx1\r" + c.Typed + "\r x3\rBrown\rS");
    EXPECT_TRUE(Change());
    // Only the last name differs from the loaded record, so the refused key name must not have
    // found its way into the save.
    GolferRecord expected = Loaded;
    SetField(expected.LastName, "Brown");
    ExpectFile(3, Bytes(expected));
    EXPECT_TRUE(IndexUnchanged());
  }
}

TEST_F(ChangeRecordTest, FieldChangesAreStoredCutOrPadded) {
  struct Case {
    const char* Field;
    std::string Typed;   // Esc alone: the Esc key while typing
    const char* Shown;   // expected on the card afterwards
  };
  // The fields hold 8, 15, 10 and 3 characters: "12-31-2024" is cut to "12-31-20" and "1234" to
  // "123", while "25" is padded with a blank. An empty answer blanks the field, but Esc keeps the
  // old value.
  const std::vector<Case> cases = {
      {"2", "12-31-2024", "(2) Start Date: 12-31-20"},
      {"3", "o'Brien-Smythe-Jones", "(3) Last Name: o'Brien-Smythe- "},
      {"4", "Ann, Marie", "(4) First Name: Ann, Marie"},
      {"4", "", "(4) First Name:           "},
      {"5", "25", "(5) Total Scores: 25 "},
      {"5", "1234", "(5) Total Scores: 123"},
      {"3", Esc, "(3) Last Name: Smith"},
      {"5", Esc, "(5) Total Scores:  1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
    Restart();
    HeadlessType(std::string("\rx") + c.Field + "\r" + c.Typed);
    // Esc already ends the entry. An Enter after it would count as "any other key" on the choice
    // lines and open the field question, which would then take the S meant for the save.
    if (c.Typed != Esc) HeadlessType("\r");
    HeadlessType("S");
    EXPECT_TRUE(Change());
    EXPECT_NE(Row(5).find("(1) Key Name: SMITH"), std::string::npos);
    EXPECT_NE(HeadlessScreen().find(c.Shown), std::string::npos);
    GolferRecord expected = Loaded;
    const std::string field = c.Field;
    // After Esc the expected record stays as loaded. Otherwise SetField gets the uncut text, so
    // the file comparison holds the screen to the same cutting and padding.
    if (c.Typed != Esc) {
      if (field == "2") SetField(expected.StartDate, c.Typed);
      if (field == "3") SetField(expected.LastName, c.Typed);
      if (field == "4") SetField(expected.FirstName, c.Typed);
      if (field == "5") SetField(expected.TotalScores, c.Typed);
    }
    ExpectFile(3, Bytes(expected));
    EXPECT_TRUE(IndexUnchanged());
    // The handicap is not recomputed.
    EXPECT_EQ(Cells(7, 66, 4), "12.5");
  }
}

TEST_F(ChangeRecordTest, NewKeyNameIsFoundAtOnceAfterTheSave) {
  Load();
  // ADAMS, at position 2, becomes ZEBRA and moves to position 4; the record
  // view then shows position 2 again, now JONES.
  HeadlessType("\rada\rR\rx1\rzebra\rS");
  EXPECT_FALSE(Browse());
  EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), "JONES");
  EXPECT_EQ(Cells(4, 7, 26), "    Record Number: 2 of 4 ");

  GolferRecord expected = MakeGolfer("ZEBRA", "Adams", "Al", {{501, 85, 69.8f, 113}}, 1.5f);
  // The golfer moves in the index but not in the file: the record is rewritten in place as record
  // 1, and entry 4 must point there.
  ExpectFile(1, Bytes(expected));
  EXPECT_EQ(FieldText(KeyIndex[4].KeyName), "ZEBRA               ");
  EXPECT_EQ(KeyIndex[4].RecordNumber, 1);

  // The index is not rebuilt between these runs, so the searches rely on what the save did to the
  // one in memory.
  HeadlessReset();
  HeadlessType("\rzeb\r");
  EXPECT_FALSE(Browse());
  EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), "ZEBRA");
  EXPECT_EQ(Cells(4, 7, 26), "    Record Number: 4 of 4 ");

  // The old name must be gone from the index as well, or the search would lead to a golfer who no
  // longer has it.
  HeadlessReset();
  HeadlessType("\rada\r");
  EXPECT_FALSE(Browse());
  EXPECT_NE(Row(22).find("That Key Name was not Found"), std::string::npos);
}

}  // namespace
