// Adding scores: the shift of the slots, the running count, the handicap, and
// what is written (and not) on S, Esc and the other keys.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"

namespace {

// The values differ from slot to slot in each field, so a shift that moves one field but not
// another shows up: slot 1 is date 101, score 81, rating 70.1, slope 114, and slot 20 is 120, 100,
// 72.0, 133.
std::vector<FixtureScore> TwentyScores() {
  std::vector<FixtureScore> s;
  for (int k = 1; k <= 20; ++k) {
    s.push_back({static_cast<int16_t>(100 + k), static_cast<int16_t>(80 + k), 70.0f + k / 10.0f, 113.0f + k});
  }
  return s;
}

class AddScoresTest : public ProgramTest {
 protected:
  // OTHER is record 1 and PLAYER record 2 of the file.
  void Load(const GolferRecord& player) {
    WriteScoresFile({MakeGolfer("OTHER", "Other", "Olive", TwentyScores(), 3.5f), player});
    BuildKeyIndex();
    // Taken after the file is written and before the screen runs; ExpectOnlyRecordChanged and the
    // Esc test compare against it.
    Before = ReadFile("Scores.Ran");
    ASSERT_TRUE(FindKeyExact("PLAYER", CurrentRecord));
  }
  bool Add() { return Run([] { AddScores(CurrentRecord); }); }
  // Every byte of the file outside record n is as it was before.
  void ExpectOnlyRecordChanged(int n) {
    // The sizes are checked first because equal sizes keep the cuts of both strings alike. For n =
    // 2 in the two-record file the second cut starts at the end and compares two empty strings.
    const std::string after = ReadFile("Scores.Ran");
    ASSERT_EQ(after.size(), Before.size());
    EXPECT_EQ(after.substr(0, (n - 1) * RecordSize), Before.substr(0, (n - 1) * RecordSize));
    EXPECT_EQ(after.substr(n * RecordSize), Before.substr(n * RecordSize));
  }
  static std::string StoredCount(const GolferRecord& r) { return FieldText(r.TotalScores); }
  std::string Before;
};

TEST_F(AddScoresTest, TitleAndPlainPrompts) {
  Load(MakeGolfer("PLAYER", "Player", "Pat", TwentyScores()));
  HeadlessType("601\r");
  EXPECT_FALSE(Add());
  EXPECT_EQ(Cells(2, 21, 40), "  A D D  S C O R E S  T O  R E C O R D  ");
  EXPECT_EQ(Cells(21, 7, 8), "Date:601");
  EXPECT_EQ(Cells(21, 40, 11), "New Score: ");
  HeadlessType("601\r92\r71.5\r");
  EXPECT_FALSE(Add());
  EXPECT_EQ(Cells(22, 7, 18), "New Course Rating:");
  EXPECT_EQ(Cells(22, 40, 17), "New Slope Value: ");
}

TEST_F(AddScoresTest, TwentyFirstScoreShiftsTheSlots) {
  Load(MakeGolfer("PLAYER", "Player", "Pat", TwentyScores(), 9.0f));
  // S saves the score and n declines another, so the screen returns.
  HeadlessType("601\r92\r71.5\r125\rSn");
  EXPECT_TRUE(Add());

  const GolferRecord stored = ReadScoresFile()[1];
  EXPECT_EQ(stored.Slot[1].ScoreDate, 601);
  EXPECT_EQ(stored.Slot[1].Score, 92);
  EXPECT_EQ(stored.Slot[1].CourseRating, 71.5f);
  EXPECT_EQ(stored.Slot[1].SlopeRating, 125.0f);
  const std::vector<FixtureScore> old = TwentyScores();
  for (int k = 2; k <= 20; ++k) {
    SCOPED_TRACE(k);
    // Slot k takes what slot k - 1 held; the vector counts from 0, hence k - 2. Slot 2 gets
    // old[0], and old[19] drops out.
    EXPECT_EQ(stored.Slot[k].ScoreDate, old[k - 2].Date);
    EXPECT_EQ(stored.Slot[k].Score, old[k - 2].Score);
    EXPECT_EQ(stored.Slot[k].CourseRating, old[k - 2].Rating);
    EXPECT_EQ(stored.Slot[k].SlopeRating, old[k - 2].Slope);
  }
  EXPECT_EQ(StoredCount(stored), " 21");
  EXPECT_NE(Row(8).find("(7) Handicap is based on 10 lowest scores."), std::string::npos);
  EXPECT_NE(Row(7).find("(5) Total Scores:  21"), std::string::npos);
  ExpectOnlyRecordChanged(2);
}

TEST_F(AddScoresTest, FifthScoreGivesTheFirstHandicap) {
  // Four stored scores; the fifth completes the worked example of five
  // (92, 71.5, 125), (88, 70.2, 118), (95, 72.0, 130), (90, 71.5, 125),
  // (85, 69.8, 113), whose handicap is the single 14.591997 (bits 416978D2).
  Load(MakeGolfer("PLAYER", "Player", "Pat",
                  {{504, 88, 70.2f, 118}, {503, 95, 72.0f, 130}, {502, 90, 71.5f, 125}, {501, 85, 69.8f, 113}}));
  HeadlessType("505\r92\r71.5\r125\rSn");
  EXPECT_TRUE(Add());
  const GolferRecord stored = ReadScoresFile()[1];
  // The lowest of the five differentials is (85 - 69.8) * 113 / 113 = 15.2, and 0.96 of it is
  // 14.592.
  EXPECT_EQ(std::bit_cast<uint32_t>(stored.Handicap), 0x416978D2u);
  EXPECT_EQ(StoredCount(stored), " 5 ");
  EXPECT_EQ(stored.Slot[5].Score, 85);
  EXPECT_EQ(stored.Slot[6].Score, 0);
  EXPECT_NE(Row(8).find("(7) Handicap is based on 1 lowest scores."), std::string::npos);
  EXPECT_EQ(Cells(7, 66, 4), "14.6");
}

// The count comes from the stored text and not from the filled slots: the golfer has twenty scores
// while the field may say 5. One digit is stored between two blanks, 999 stays because 1000 would
// need a fourth character, and text that is no number counts as 0.
TEST_F(AddScoresTest, RunningCountIsStoredInThreeCharacters) {
  struct Case {
    std::string Stored;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {" 5 ", " 6 "}, {" 98", " 99"}, {" 99", "100"}, {"998", "999"}, {"999", "999"}, {"abc", " 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    // The file is closed and the program state reset before Load writes the next file, so a case
    // does not inherit the record or index of the previous one.
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    GolferRecord player = MakeGolfer("PLAYER", "Player", "Pat", TwentyScores());
    SetField(player.TotalScores, c.Stored);
    Load(player);
    HeadlessType("601\r92\r71.5\r125\rSn");
    EXPECT_TRUE(Add());
    EXPECT_EQ(StoredCount(ReadScoresFile()[1]), c.Expected);
  }
}

TEST_F(AddScoresTest, UnsavedScoreIsWrittenWithTheNextSave) {
  Load(MakeGolfer("PLAYER", "Player", "Pat", {{501, 85, 69.8f, 113}}));
  // Any key but S and Esc at the save question writes nothing and goes on.
  HeadlessType("502\r90\r71\r120\rxy");
  HeadlessType("503\r91\r72\r121\rSN");
  EXPECT_TRUE(Add());
  const GolferRecord stored = ReadScoresFile()[1];
  EXPECT_EQ(stored.Slot[1].ScoreDate, 503);
  EXPECT_EQ(stored.Slot[2].ScoreDate, 502);
  EXPECT_EQ(stored.Slot[3].ScoreDate, 501);
  // One stored score plus the two typed: the 502 score stayed in memory after x and went out with
  // the later save.
  EXPECT_EQ(StoredCount(stored), " 3 ");
  ExpectOnlyRecordChanged(2);
}

TEST_F(AddScoresTest, AnotherScoreQuestion) {
  struct Case {
    std::string Key;
    bool Leaves;
  };
  // N, n and Esc leave; the other three keys count as yes and bring the date question back.
  const std::vector<Case> cases = {{"N", true}, {"n", true}, {Esc, true}, {"Y", false}, {Enter, false}, {" ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.Key[0])));
    CloseScoresFile();
    HeadlessReset();
    ResetProgramState();
    Load(MakeGolfer("PLAYER", "Player", "Pat", TwentyScores()));
    HeadlessType("601\r92\r71.5\r125\rS" + c.Key);
    EXPECT_EQ(Add(), c.Leaves);
    if (!c.Leaves) {
      EXPECT_EQ(Cells(21, 7, 5), "Date:");
    }
  }
}

TEST_F(AddScoresTest, EscAfterTwoUnsavedScoresLeavesTheFileAsItWas) {
  Load(MakeGolfer("PLAYER", "Player", "Pat", {{501, 85, 69.8f, 113}}));
  // Through the record view, which reloads the golfer from the file.
  HeadlessType("\rpla\rA");
  // x leaves the first score unsaved, Y asks for another, and Esc then answers the save question
  // of the second.
  HeadlessType("502\r90\r71\r120\rxY");
  HeadlessType("503\r91\r72\r121\r");
  HeadlessKey(Esc);
  EXPECT_FALSE(Run([] { BrowseRecords(CurrentRecord); }));
  EXPECT_EQ(ReadFile("Scores.Ran"), Before);
  // The scores typed had been shifted into the record in memory, so 501 back in slot 1 shows that
  // leaving without a save restores the golfer from the file.
  EXPECT_EQ(CurrentRecord.Slot[1].ScoreDate, 501);
  EXPECT_NE(Row(7).find("(5) Total Scores:  1 "), std::string::npos);
  EXPECT_EQ(Cells(4, 7, 26), "    Record Number: 2 of 2 ");
}

}  // namespace
