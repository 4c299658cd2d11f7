// Correcting score data: the correction pass, its refusals, the Esc answer,
// and the save with a fresh handicap.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"

namespace {

// The worked example of five scores, newest first; its handicap is the
// single 14.591997 (bits 416978D2).
const std::vector<FixtureScore> FiveScores = {
    {505, 92, 71.5f, 125}, {504, 88, 70.2f, 118}, {503, 95, 72.0f, 130}, {502, 90, 71.5f, 125}, {501, 85, 69.8f, 113}};

// Gives each entry its own values, so that a correction landing in the wrong slot shows up. Entry
// 2, for example, is date 102, score 82, rating 70.2 and slope 115.
std::vector<FixtureScore> TwentyScores() {
  std::vector<FixtureScore> s;
  for (int k = 1; k <= 20; ++k) {
    s.push_back({static_cast<int16_t>(100 + k), static_cast<int16_t>(80 + k), 70.0f + k / 10.0f, 113.0f + k});
  }
  return s;
}

// Stored form of a record, used to compare the golfer in memory field by field in one step, the
// untouched slots and the handicap included.
std::string Bytes(const GolferRecord& r) {
  unsigned char b[RecordSize];
  EncodeRecord(r, b);
  return std::string(reinterpret_cast<const char*>(b), RecordSize);
}

// Fixture for the correction tests. Corrections are made in CurrentRecord and reach the file only
// with S, so the tests check memory against Loaded and the file against Before.
class CorrectScoresTest : public ProgramTest {
 protected:
  // PLAYER is record 1 and OTHER record 2 of the file.
  void Load(const GolferRecord& player) {
    // OTHER sorts ahead of PLAYER, so PLAYER is record 1 but second in the index. A save that took
    // the index position for the record number would overwrite OTHER, whose twenty scores would
    // show the damage.
    WriteScoresFile({player, MakeGolfer("OTHER", "Other", "Olive", TwentyScores(), 3.5f)});
    BuildKeyIndex();
    Before = ReadFile("Scores.Ran");
    ASSERT_TRUE(FindKeyExact("PLAYER", CurrentRecord));
    Loaded = CurrentRecord;
  }
  // Needed between cases because corrections stay in CurrentRecord; Load writes the file afresh
  // and reads PLAYER back from it.
  void Restart(const GolferRecord& player) {
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    Load(player);
  }
  bool Correct() { return Run([] { CorrectScoreData(CurrentRecord); }); }
  // Checks the bytes before and after record n and says nothing about record n itself, which the
  // caller has to check. For n = 1 the part before is empty.
  void ExpectOnlyRecordChanged(int n) {
    const std::string after = ReadFile("Scores.Ran");
    ASSERT_EQ(after.size(), Before.size());
    EXPECT_EQ(after.substr(0, (n - 1) * RecordSize), Before.substr(0, (n - 1) * RecordSize));
    EXPECT_EQ(after.substr(n * RecordSize), Before.substr(n * RecordSize));
  }
  std::string Before;
  GolferRecord Loaded{};
};

TEST_F(CorrectScoresTest, StartPageAndCorrectionPage) {
  Load(MakeGolfer("PLAYER", "Player", "Pat", FiveScores));
  EXPECT_FALSE(Correct());
  EXPECT_EQ(Cells(2, 21, 40), "   C O R R E C T   S C O R E  D A T A   ");
  EXPECT_EQ(Row(4), std::string(24, ' ') + "Press <Enter> to correct records");

  HeadlessReset();
  HeadlessKey(Esc);
  EXPECT_TRUE(Correct());

  HeadlessReset();
  HeadlessType("x");  // any key opens the correction page
  EXPECT_FALSE(Correct());
  EXPECT_EQ(Cells(1, 1, 3), "╔══");
  EXPECT_EQ(Cells(2, 21, 40), "   C O R R E C T   S C O R E  D A T A   ");
  EXPECT_EQ(Row(21), "      Press <S> to save this record as shown and display new handicap");
  EXPECT_EQ(Row(23), "      Press any other key to make correction (s)");
  EXPECT_NE(Row(5).find("(1) Key Name: PLAYER"), std::string::npos);

  // The x opens the correction page, and the blank, being neither S nor Esc, starts the pass at
  // its first question.
  HeadlessType("x ");
  EXPECT_FALSE(Correct());
  EXPECT_EQ(Cells(21, 10, 46), "Enter number of Score date to be corrected: ? ");
}

TEST_F(CorrectScoresTest, SaveWithoutCorrectionRecomputesTheHandicap) {
  // The stored handicap of 0 is deliberately wrong for these scores, so the expected figure can
  // only come from the save.
  Load(MakeGolfer("PLAYER", "Player", "Pat", FiveScores, 0.0f));
  // Enter opens the correction page, S saves, the blank moves on from what the save shows, and Esc
  // then leaves the start page.
  HeadlessType("\rS ");
  HeadlessKey(Esc);
  EXPECT_TRUE(Correct());
  const GolferRecord stored = ReadScoresFile()[0];
  // Compares all 32 bits of the single, so even a change in the last bit of rounding fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(stored.Handicap), 0x416978D2u);
  EXPECT_EQ(FieldText(stored.TotalScores), " 5 ");
  ExpectOnlyRecordChanged(1);
}

TEST_F(CorrectScoresTest, CountAboveTwentyIsSavedAsTwenty) {
  GolferRecord player = MakeGolfer("PLAYER", "Player", "Pat", TwentyScores());
  // The count is text in the record and can say more than the twenty slots hold; the save must
  // bring it down to 20.
  SetField(player.TotalScores, "25");
  Load(player);
  HeadlessType("\rS ");
  HeadlessKey(Esc);
  EXPECT_TRUE(Correct());
  EXPECT_EQ(FieldText(ReadScoresFile()[0].TotalScores), " 20");
}

TEST_F(CorrectScoresTest, CorrectingOnlySlotThreesScore) {
  // The handicap of 14.5 is not what these scores give, so a recomputation before the save would
  // be noticed.
  Load(MakeGolfer("PLAYER", "Player", "Pat", FiveScores, 14.5f));
  HeadlessType("\rx");
  HeadlessType("\r");        // date: skipped
  HeadlessType("3\r77\r");   // score of slot 3
  HeadlessType("\r\r");      // course rating and slope: skipped
  EXPECT_FALSE(Correct());   // back on the correction page
  GolferRecord expected = Loaded;
  // Slot is indexed from 1, so slot 3 on the screen is Slot[3] here.
  expected.Slot[3].Score = 77;
  EXPECT_EQ(Bytes(CurrentRecord), Bytes(expected));  // the handicap too is as it was
  // A finished pass changes the golfer in memory; the file waits for S.
  EXPECT_EQ(ReadFile("Scores.Ran"), Before);
  EXPECT_EQ(Cells(12, 13, 8), "S 3: 77 ");
  EXPECT_EQ(HeadlessBells(), 0);
}

TEST_F(CorrectScoresTest, CorrectionsKeptAfterEscAreWrittenByALaterSave) {
  // Enter opens the page, x starts the pass, "1" and "777" answer the date pair, and the last
  // three Enters skip score, course rating and slope.
  const std::string pass = "\rx1\r777\r\r\r\r";  // slot 1's date becomes 777
  Load(MakeGolfer("PLAYER", "Player", "Pat", FiveScores));
  HeadlessType(pass);
  HeadlessKey(Esc);          // correction page: back to the start page
  HeadlessType("\r");        // start page: the correction page again
  EXPECT_FALSE(Correct());
  EXPECT_EQ(ReadFile("Scores.Ran"), Before);
  EXPECT_EQ(Cells(10, 2, 9), "D 1: 777 ");

  // The first half left 777 in CurrentRecord, so the second half must load the golfer again to
  // prove its own correction.
  Restart(MakeGolfer("PLAYER", "Player", "Pat", FiveScores));
  HeadlessType(pass);
  HeadlessKey(Esc);
  HeadlessType("\rS ");
  HeadlessKey(Esc);
  EXPECT_TRUE(Correct());
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  const GolferRecord stored = ReadScoresFile()[0];
  EXPECT_EQ(stored.Slot[1].ScoreDate, 777);
  // Same bits as without the correction: the new date does not alter the handicap.
  EXPECT_EQ(std::bit_cast<uint32_t>(stored.Handicap), 0x416978D2u);
  ExpectOnlyRecordChanged(1);
}

TEST_F(CorrectScoresTest, SlotNumbers) {
  struct Case {
    std::string Answer;
    int Slot;  // 0: refused
  };
  // The answer is rounded to a whole number, halves to the even one, and then checked against 1 to
  // 20. So 2.5 gives 2 and 3.5 gives 4; 20.5 becomes 20 and is accepted, while 0.5 becomes 0 and
  // is refused. "4x" counts as 4, and numbers too large for 16 bits are refused like any other.
  const std::vector<Case> cases = {
      {"1", 1}, {"20", 20}, {" 7", 7}, {"0.6", 1}, {"2.5", 2}, {"3.5", 4}, {"20.5", 20}, {"4x", 4},
      {"0", 0}, {"21", 0}, {"-1", 0}, {"abc", 0}, {"0.5", 0}, {"99999", 0}, {"-40000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Restart(MakeGolfer("PLAYER", "Player", "Pat", TwentyScores()));
    HeadlessType("\rx" + c.Answer + "\r");
    if (c.Slot != 0) HeadlessType("1234\r");
    // A refused slot number asks no value: the pass goes on with the score pair.
    HeadlessType("\r\r\r");
    // The first Esc goes from the correction page to the start page and the second leaves the
    // screen.
    HeadlessKey(Esc);
    HeadlessKey(Esc);
    EXPECT_TRUE(Correct());
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    // The bell rings once for a refused number and not at all for an accepted one.
    EXPECT_EQ(HeadlessBells(), c.Slot == 0 ? 1 : 0);
    GolferRecord expected = Loaded;
    if (c.Slot != 0) expected.Slot[c.Slot].ScoreDate = 1234;
    EXPECT_EQ(Bytes(CurrentRecord), Bytes(expected));
  }
}

TEST_F(CorrectScoresTest, CorrectedValues) {
  struct Case {
    int Pair;  // 0 date, 1 score, 2 course rating, 3 slope
    std::string Answer;
    bool Refused;
    double Stored;
  };
  // A 1 followed by 39 zeros; the largest single is about 3.4 times 10 to the 38th.
  const std::string huge = "1" + std::string(39, '0');  // beyond the single range
  // Dates and scores are rounded to 16-bit whole numbers, so -32768 and 32767 are the last
  // accepted, 77.5 becomes 78 and 76.5 becomes 76. Ratings keep their fraction. Text without a
  // number is no error: "abc" stores 0.
  const std::vector<Case> cases = {
      {0, "-32768", false, -32768}, {0, "32768", true, 0},  {1, "32767", false, 32767},
      {1, "40000", true, 0},        {1, "-32769", true, 0}, {1, "77.5", false, 78},
      {1, "76.5", false, 76},       {1, "abc", false, 0},   {2, "72.25", false, 72.25},
      {2, huge, true, 0},           {3, "-" + huge, true, 0},  {3, "131", false, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Pair) + " " + c.Answer);
    Restart(MakeGolfer("PLAYER", "Player", "Pat", TwentyScores()));
    HeadlessType("\rx");
    // Answers the four pairs in the order the pass asks them: slot 2 and the value for the pair
    // under test, a bare Enter for the others.
    for (int pair = 0; pair < 4; ++pair) HeadlessType(pair == c.Pair ? "2\r" + c.Answer + "\r" : "\r");
    EXPECT_FALSE(Correct());
    EXPECT_EQ(HeadlessBells(), c.Refused ? 1 : 0);
    GolferRecord expected = Loaded;
    ScoreSlot& slot = expected.Slot[2];
    // A refused value leaves the slot as loaded, so expected is changed only for accepted ones.
    if (!c.Refused) {
      if (c.Pair == 0) slot.ScoreDate = static_cast<int16_t>(c.Stored);
      if (c.Pair == 1) slot.Score = static_cast<int16_t>(c.Stored);
      if (c.Pair == 2) slot.CourseRating = static_cast<float>(c.Stored);
      if (c.Pair == 3) slot.SlopeRating = static_cast<float>(c.Stored);
    }
    EXPECT_EQ(Bytes(CurrentRecord), Bytes(expected));
  }
}

TEST_F(CorrectScoresTest, EscAnswerEndsTheScreenWithoutWriting) {
  struct Case {
    std::string Before;  // typed in the pass before the Esc answer
    const char* Where;
  };
  // Each entry brings the pass to a different question before Esc is pressed there. Those with 999
  // have a date already entered, which must be dropped.
  const std::vector<Case> cases = {
      {"", "date slot number"},
      {"1", "date value"},
      {"1\r999\r", "score slot number"},
      {"1\r999\r2\r", "score value"},
      {"1\r999\r\r\r", "slope slot number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    Restart(MakeGolfer("PLAYER", "Player", "Pat", FiveScores));
    HeadlessType("\rx");
    HeadlessType(c.Before);
    // The entry "1" still lacks its Enter; without it the Esc would fall on the slot number and
    // not on the value question.
    if (!c.Before.empty() && c.Before.back() != '\r') HeadlessType("\r");
    HeadlessKey(Esc);
    EXPECT_TRUE(Correct());
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    // Corrections of an unfinished pass must not stay in CurrentRecord, unlike those of a finished
    // pass, which outlast an Esc on the correction page.
    EXPECT_EQ(Bytes(CurrentRecord), Bytes(Loaded));
    EXPECT_EQ(ReadFile("Scores.Ran"), Before);
  }
}

}  // namespace
