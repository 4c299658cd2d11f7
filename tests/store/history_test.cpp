// The score history beside Scores.Ran: seeded from an old club's slots,
// following every write (new golfer, added and corrected scores, a changed
// key name, the purge), and caught up after a write that was cut short, with
// no score lost and none counted twice.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "console/headless.h"
#include "handicap/calendar.h"
#include "harness.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "cli/records.h"
#include "store/history.h"
#include "store/keyindex.h"
#include "store/purge.h"

namespace {

class HistoryStoreTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    HeadlessSetClock(2027, 1, 2, 9, 0, 0);
  }
  // A golfer's held scores, oldest entry first: played_on|score|source.
  static std::vector<std::string> Held(const std::string& key) {
    return HistoryQuery("SELECT played_on, score, source FROM scores WHERE rtrim(CAST(key_name AS TEXT)) = '" + key +
                 "' AND corrected_at IS NULL AND purged_on IS NULL ORDER BY id");
  }
  // Starts as the program does: the index built, the history caught up.
  static void Start() {
    CloseScoresFile();
    LoadKeyIndex();
  }
};

// Slot 1 is the newest; each older slot is dated the latest day with its
// month and day not after the next newer slot's date (today for slot 1), and
// a number that is no month and day takes the date of the newer slot.
TEST_F(HistoryStoreTest, FirstStartSeedsTheSlotsDatedBackFromToday) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John",
                              {{101, 80, 70.0f, 113}, {1223, 81, 70.0f, 113}, {1223, 82, 70.0f, 113},
                               {229, 83, 70.0f, 113}, {1345, 84, 70.0f, 113}, {105, 85, 70.0f, 113}}),
                   MakeGolfer("ADAMS", "Adams", "Ann", {})});
  Start();
  EXPECT_EQ(Held("SMITH"), (std::vector<std::string>{"2024-01-05|85|seeded", "2024-02-29|84|seeded",
                                                     "2024-02-29|83|seeded", "2026-12-23|82|seeded",
                                                     "2026-12-23|81|seeded", "2027-01-01|80|seeded"}));
  EXPECT_EQ(Held("ADAMS"), std::vector<std::string>{});
  EXPECT_EQ(HistoryQuery("PRAGMA user_version"), std::vector<std::string>{"2"});
  // A second start finds them agreeing and writes nothing.
  Start();
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM scores"), std::vector<std::string>{"6"});
}

TEST_F(HistoryStoreTest, ScreensSavesAreFollowed) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1220, 90, 71.0f, 120}, {1201, 92, 71.0f, 120}})});
  Start();
  // A new score: pushed in at slot 1, the count one up.
  HeadlessSetClock(2027, 3, 1, 9, 0, 0);
  ASSERT_TRUE(FindKeyExact("SMITH", CurrentRecord));
  HeadlessType("228\r85\r72.3\r114\rSn");
  ASSERT_TRUE(Run([] { AddScores(CurrentRecord); }));
  EXPECT_EQ(Held("SMITH"), (std::vector<std::string>{"2026-12-01|92|seeded", "2026-12-20|90|seeded",
                                                     "2027-02-28|85|screens"}));
  // A correction of slot 2: the old row kept, marked corrected.
  GolferRecord record = CurrentRecord;
  ASSERT_TRUE(FindKeyExact("SMITH", record));
  record.Slot[2].Score = 91;
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  EXPECT_EQ(Held("SMITH"), (std::vector<std::string>{"2026-12-01|92|seeded", "2027-02-28|85|screens",
                                                     "2026-12-20|91|screens"}));
  EXPECT_EQ(HistoryQuery("SELECT score FROM scores WHERE corrected_at IS NOT NULL"), std::vector<std::string>{"90"});
  // A new key name carries the scores with it; a mark changes nothing.
  SetField(record.KeyName, "SMYTHE");
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  record.Mark = '*';
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  EXPECT_EQ(Held("SMITH"), std::vector<std::string>{});
  EXPECT_EQ(Held("SMYTHE").size(), 3u);
  // A new golfer with scores.
  GolferRecord added = MakeGolfer("NEWBIE", "New", "Nora", {{301, 88, 70.0f, 113}});
  WriteRecord(2, added);
  EXPECT_EQ(Held("NEWBIE"), std::vector<std::string>{"2027-03-01|88|screens"});
}

TEST_F(HistoryStoreTest, PurgedGolfersKeepTheirScoresMarked) {
  WriteScoresFile({MakeGolfer("GONE", "Gone", "Gus", {{101, 80, 70.0f, 113}}, 0.0f, '*'),
                   MakeGolfer("STAYS", "Stays", "Sue", {{101, 81, 70.0f, 113}})});
  Start();
  HeadlessSetClock(2027, 2, 3, 9, 0, 0);
  GolferRecord record;
  PurgeCounts done;
  std::string failure;
  ASSERT_TRUE(PurgeScoresFile(record, done, failure)) << failure;
  EXPECT_EQ(failure, "");
  EXPECT_EQ(HistoryQuery("SELECT score, purged_on FROM scores ORDER BY id"),
            (std::vector<std::string>{"80|2027-02-03", "81|-"}));
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM golfers"), std::vector<std::string>{"1"});
}

// A new history takes its rows into tables whose indexes are made after
// them; one that holds rows already (every golfer purged) takes more with
// its indexes in place. Either way the indexes are the schema's, the index
// list reads from golfers_index, and the rows are the same.
TEST_F(HistoryStoreTest, IndexesStandAfterANewHistoryAndAfterOneWithRows) {
  const std::vector<std::string> indexes = {
      "golfers_digest|CREATE INDEX golfers_digest ON golfers(key_name, digest)",
      "golfers_index|CREATE INDEX golfers_index ON golfers(key_name, whs_index, low_index, adjustment)",
      "scores_by_golfer|CREATE INDEX scores_by_golfer ON scores(key_name, played_on, id)"};
  const std::string listed =
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name";
  WriteScoresFile({MakeGolfer("GONE", "Gone", "Gus", {{101, 80, 70.0f, 113}, {1220, 81, 70.0f, 113}}, 0.0f, '*')});
  Start();
  EXPECT_EQ(HistoryQuery(listed), indexes);
  EXPECT_EQ(Held("GONE"), (std::vector<std::string>{"2026-12-20|81|seeded", "2027-01-01|80|seeded"}));
  const std::vector<std::string> plan =
      HistoryQuery("EXPLAIN QUERY PLAN SELECT key_name, whs_index FROM golfers ORDER BY key_name");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_NE(plan[0].find("COVERING INDEX golfers_index"), std::string::npos) << plan[0];

  GolferRecord record;
  PurgeCounts done;
  std::string failure;
  ASSERT_TRUE(PurgeScoresFile(record, done, failure)) << failure;
  CloseScoresFile();
  WriteScoresFile({MakeGolfer("NEW", "New", "Ned", {{102, 99, 70.0f, 113}})});
  Start();
  EXPECT_EQ(HistoryQuery(listed), indexes);
  EXPECT_EQ(Held("NEW"), std::vector<std::string>{"2027-01-02|99|seeded"});
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM scores WHERE purged_on IS NOT NULL"), std::vector<std::string>{"2"});
}

// The index list is in the byte order of the key names whatever order the
// golfers came in, and finds each golfer by its 20 bytes.
TEST_F(HistoryStoreTest, IndexListIsInKeyOrderAndFindsEachGolfer) {
  std::vector<GolferRecord> golfers;
  for (const char* key : {"WEST", "ADAMS", "O'NEIL", "ADAMSON", "BROWN 2", "BROWN"}) {
    std::vector<FixtureScore> scores;
    for (int k = 0; k < 5; ++k) scores.push_back({static_cast<int16_t>(1201 + k), static_cast<int16_t>(80 + k), 70.0f, 113});
    golfers.push_back(MakeGolfer(key, "Last", "First", scores));
  }
  golfers.push_back(MakeGolfer("NOSCORES", "Last", "First"));
  WriteScoresFile(golfers);
  Start();
  std::vector<HistoryIndexOfKey> list;
  std::string failure;
  ASSERT_TRUE(HistoryIndexList(list, failure)) << failure;
  std::unordered_map<std::string, HistoryIndex> map;
  ASSERT_TRUE(HistoryCurrentIndexes(map, failure)) << failure;
  ASSERT_EQ(list.size(), map.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string key(list[i].KeyName, sizeof list[i].KeyName);
    if (i > 0) {
      EXPECT_LT(std::string(list[i - 1].KeyName, sizeof list[i].KeyName), key);
    }
    ASSERT_EQ(map.count(key), 1u) << key;
    EXPECT_EQ(list[i].HasIndex, map[key].HasIndex) << key;
    EXPECT_EQ(list[i].Index, map[key].Index) << key;
    const HistoryIndexOfKey* found = IndexOfGolfer(list, key.data());
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found, &list[i]);
  }
  EXPECT_TRUE(list[0].HasIndex);
  char missing[20];
  std::memset(missing, ' ', sizeof missing);
  std::memcpy(missing, "BROWNE", 6);
  EXPECT_EQ(IndexOfGolfer(list, missing), nullptr);
  EXPECT_EQ(IndexOfGolfer(std::vector<HistoryIndexOfKey>{}, missing), nullptr);
}

// What a write cut short between Scores.Ran and the history leaves: the
// file ahead. The next start takes in just what the write changed.
TEST_F(HistoryStoreTest, CatchesUpAfterAWriteCutShort) {
  const GolferRecord smith = MakeGolfer("SMITH", "Smith", "John", {{101, 80, 70.0f, 113}, {1220, 81, 70.0f, 113}});
  const GolferRecord adams = MakeGolfer("ADAMS", "Adams", "Ann", {{101, 90, 70.0f, 113}});
  const GolferRecord gone = MakeGolfer("GONE", "Gone", "Gus", {{101, 70, 70.0f, 113}});
  WriteScoresFile({smith, adams, gone});
  Start();
  // SMITH one score more, ADAMS renamed ADAMSON, GONE purged, NEW added.
  GolferRecord smith2 = MakeGolfer("SMITH", "Smith", "John",
                                   {{102, 79, 70.0f, 113}, {101, 80, 70.0f, 113}, {1220, 81, 70.0f, 113}});
  GolferRecord adams2 = adams;
  SetField(adams2.KeyName, "ADAMSON");
  CloseScoresFile();
  WriteScoresFile({smith2, adams2, MakeGolfer("NEW", "New", "Ned", {{102, 99, 70.0f, 113}})});
  Start();
  EXPECT_EQ(Held("SMITH"), (std::vector<std::string>{"2026-12-20|81|seeded", "2027-01-01|80|seeded",
                                                     "2027-01-02|79|recovered"}));
  EXPECT_EQ(Held("ADAMSON"), std::vector<std::string>{"2027-01-01|90|seeded"});
  EXPECT_EQ(Held("NEW"), std::vector<std::string>{"2027-01-02|99|recovered"});
  EXPECT_EQ(HistoryQuery("SELECT score, purged_on FROM scores WHERE purged_on IS NOT NULL"),
            std::vector<std::string>{"70|2027-01-02"});
  Start();
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM scores"), std::vector<std::string>{"6"});
}

// Scores.Ran and the history agree after a kill at any instant of a run of
// saves: every golfer's held scores are as many as its count.
TEST_F(HistoryStoreTest, KilledSavesLoseAndDoubleNothing) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{101, 80, 70.0f, 113}}),
                   MakeGolfer("ADAMS", "Adams", "Ann", {{101, 90, 70.0f, 113}})});
  Start();
  CloseScoresFile();
  std::mt19937 random(17);
  for (int cut = 0; cut < 12; ++cut) {
    SCOPED_TRACE(cut);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LoadKeyIndex();
      for (int save = 0;; ++save) {
        const int n = 1 + save % 2;
        GolferRecord record;
        ReadRecord(n, record);
        for (int k = SlotCount; k > 1; --k) record.Slot[k] = record.Slot[k - 1];
        record.Slot[1] = ScoreSlot{static_cast<int16_t>(101 + save % 28), static_cast<int16_t>(70 + save % 30),
                                   70.0f, 113.0f};
        SetTotalScores(record, TotalScoresValue(record) + 1);
        WriteRecord(n, record);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 60000)(random)));
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    Start();
    for (const char* key : {"SMITH", "ADAMS"}) {
      GolferRecord record;
      ASSERT_TRUE(FindKeyExact(key, record));
      EXPECT_EQ(Held(key).size(), static_cast<std::size_t>(TotalScoresValue(record))) << key;
    }
    CloseScoresFile();
  }
  // The kills came in the middle of the saves, not before the first.
  EXPECT_GT(HistoryQuery("SELECT count(*) FROM scores")[0].size(), 1u);
}

TEST_F(HistoryStoreTest, PlayedDayOfAWholeNumberDate) {
  struct Case {
    int16_t Typed;
    const char* Reference;
    const char* Expected;
  };
  const Case cases[] = {
      {1231, "2027-01-02", "2026-12-31"}, {102, "2027-01-02", "2027-01-02"}, {103, "2027-01-02", "2026-01-03"},
      {229, "2027-01-02", "2024-02-29"},  {229, "2028-02-29", "2028-02-29"}, {0, "2027-01-02", "2027-01-02"},
      {1300, "2027-01-02", "2027-01-02"}, {230, "2027-01-02", "2027-01-02"}, {-5, "2027-01-02", "2027-01-02"},
  };
  for (const Case& c : cases) {
    int reference;
    ASSERT_TRUE(ParseIsoDate(c.Reference, reference));
    EXPECT_EQ(IsoDate(HistoryPlayedDay(c.Typed, reference)), c.Expected) << c.Typed << " " << c.Reference;
  }
}

}  // namespace
