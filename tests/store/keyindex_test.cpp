// The key-name index: building it, its order, and the two searches.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Helpers for two kinds of test: BuildFrom goes through a real scores file, so searches can read
// records back, while FillIndex sets up the index in memory for tests that only sort. Index
// positions and record numbers both start at 1, and KeyIndex[0] is not used.
class KeyIndexTest : public ProgramTest {
 protected:
  // Writes one golfer per key, in the order given, and builds the index.
  void BuildFrom(const std::vector<std::string>& keys) {
    std::vector<GolferRecord> records;
    // The last name is derived from the key, so a test can tell from LastName which record a
    // search really read.
    for (const std::string& k : keys) records.push_back(MakeGolfer(k, "L" + k, "F"));
    WriteScoresFile(records);
    BuildKeyIndex();
  }

  static std::string KeyAt(int pos) { return FieldTrimmed(KeyIndex[pos].KeyName); }

  // Puts the keys into KeyIndex directly, record numbers 1, 2, 3 ...
  static void FillIndex(const std::vector<std::string>& keys) {
    RecordCount = static_cast<int16_t>(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      KeyIndex[i + 1].RecordNumber = static_cast<int16_t>(i + 1);
      SetField(KeyIndex[i + 1].KeyName, keys[i]);
    }
  }

  static std::vector<std::pair<int, std::string>> Entries() {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 1; i <= RecordCount; ++i) out.push_back({KeyIndex[i].RecordNumber, FieldText(KeyIndex[i].KeyName)});
    return out;
  }
};

// Compares records in their encoded form, which covers what the file would hold and does not
// depend on padding inside the struct.
std::string Bytes(const GolferRecord& r) {
  unsigned char b[RecordSize];
  EncodeRecord(r, b);
  return std::string(reinterpret_cast<const char*>(b), RecordSize);
}

// The defining exchange sort, transcribed for comparison.
void ReferenceSort(std::vector<KeyIndexEntry>& a) {   // a[0] unused
  // For each gap, passes repeat until one makes no exchange. Everything beyond the last exchange
  // of a pass is already in order for that gap, so the next pass stops there. Only a strictly
  // greater name is exchanged, yet equal names can still change their order when a wide gap
  // carries one past another.
  int n = static_cast<int>(a.size()) - 1;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap, last;
    do {
      last = 0;
      for (int i = 1; i <= limit; ++i) {
        if (std::memcmp(a[i].KeyName, a[i + gap].KeyName, 20) > 0) {
          std::swap(a[i], a[i + gap]);
          last = i;
        }
      }
      limit = last;
    } while (last != 0);
  }
}

}  // namespace

TEST_F(KeyIndexTest, BuildSortsAndReportsOnRow18) {
  BuildFrom({"JONES", "ADAMS", "BROWN"});
  EXPECT_EQ(RecordCount, 3);
  // Each pair is a record number and the full 20-character name: ADAMS was written second, so its
  // entry keeps number 2 at position 1.
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "ADAMS               "}, {3, "BROWN               "}, {1, "JONES               "}};
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Row(18), std::string(20, ' ') + "3 records have been sorted and indexed");
  EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), "BROWN");   // the file's last record
  EXPECT_TRUE(Screen.CursorVisible);
  EXPECT_EQ(Screen.CursorFirst, 11);
  EXPECT_EQ(Screen.CursorLast, 13);
}

TEST_F(KeyIndexTest, BuildOnAMissingFileCreatesItEmpty) {
  CurrentRecord = MakeGolfer("SENTINEL", "S", "S");
  const std::string before = Bytes(CurrentRecord);
  BuildKeyIndex();
  EXPECT_TRUE(FileExists("Scores.Ran"));
  EXPECT_EQ(ReadFile("Scores.Ran"), "");
  EXPECT_EQ(RecordCount, 0);
  EXPECT_EQ(Row(18), std::string(18, ' ') + "There are no records in the Scores.Ran file");
  // With no record to read, the buffer keeps what it held before.
  EXPECT_EQ(Bytes(CurrentRecord), before);
  EXPECT_EQ(Screen.CursorFirst, 11);
}

TEST_F(KeyIndexTest, LimitOf32767Records) {
  // Sparse files of zeroed records: all key names equal, already in order.
  WriteFile("Scores.Ran", "");
  // The 5 extra bytes are less than a record and must not be counted, leaving 32767, the highest
  // number a 16-bit RecordCount can hold.
  ASSERT_EQ(truncate("Scores.Ran", 32767L * RecordSize + 5), 0);
  BuildKeyIndex();
  EXPECT_EQ(RecordCount, 32767);
  EXPECT_EQ(KeyIndex[32767].RecordNumber, 32767);
  EXPECT_EQ(Cells(18, 20, 12), " 32767 recor");
  CloseScoresFile();

  // One more whole record is refused before anything is written.
  ASSERT_EQ(truncate("Scores.Ran", 32768L * RecordSize), 0);
  // Set to a known value, so that the check after the refusal can show the count was not touched.
  RecordCount = 0;
  try {
    BuildKeyIndex();
    ADD_FAILURE() << "a file of 32,768 records was taken";
  } catch (const HeadlessFatal& f) {
    EXPECT_NE(f.Message.find("Scores.Ran"), std::string::npos) << f.Message;
    EXPECT_NE(f.Message.find("32768"), std::string::npos) << f.Message;
  }
  struct stat st;
  ASSERT_EQ(stat("Scores.Ran", &st), 0);
  EXPECT_EQ(st.st_size, 32768L * RecordSize);
  EXPECT_EQ(RecordCount, 0);
}

TEST_F(KeyIndexTest, OrderIsByUnsignedBytesBlanksIncluded) {
  // As a signed char, \x82 would be negative and sort first; as an unsigned byte it comes after Z.
  // AB stands before AB! because its padding blank is 0x20 and the exclamation mark 0x21.
  FillIndex({"ZED", "\x82TIENNE", "AB!", "AB", "A"});
  SortKeyIndex();
  std::vector<std::string> keys;
  for (int i = 1; i <= RecordCount; ++i) keys.push_back(KeyAt(i));
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "AB", "AB!", "ZED", "\x82TIENNE"}));
}

TEST_F(KeyIndexTest, LargeIndexSortsToTheOneAscendingOrder) {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  // Every key contains its own i, so no two are equal and only one ascending order exists. That is
  // why the result of std::sort can be compared entry by entry, record numbers included.
  for (int i = 0; i < 6000; ++i) {
    std::string k;
    // Many share their first 8 bytes, some carry bytes above 127.
    if (i % 3 == 0) k = "MACDONALD" + std::to_string(i);
    else if (i % 7 == 0) k = std::string(1, static_cast<char>(0x80 + i % 100)) + std::to_string(i);
    else k = std::to_string(random() % 100000000) + "_" + std::to_string(i);
    keys.push_back(k);
  }
  FillIndex(keys);
  std::vector<std::pair<int, std::string>> expected = Entries();
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return std::memcmp(a.second.data(), b.second.data(), 20) < 0;
  });
  SortKeyIndex();
  EXPECT_EQ(Entries(), expected);

  // A golfer added at the end, as adding golfers does, lands in its place.
  RecordCount = static_cast<int16_t>(RecordCount + 1);
  KeyIndex[RecordCount].RecordNumber = RecordCount;
  // Sorts directly behind MACDONALD0, whose next byte is a padding blank. No other key starts with
  // MACDONALD0, since the numbers have no leading zeros.
  SetField(KeyIndex[RecordCount].KeyName, "MACDONALD0A");
  SortKeyIndex();
  std::vector<std::pair<int, std::string>> after = Entries();
  EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), [](const auto& a, const auto& b) {
    return std::memcmp(a.second.data(), b.second.data(), 20) < 0;
  }));
  int at = 0;
  for (int i = 1; i <= RecordCount; ++i) if (KeyIndex[i].RecordNumber == 6001) at = i;
  // Stops if record 6001 was not found, and keeps at - 1 on a used position.
  ASSERT_GT(at, 1);
  EXPECT_EQ(KeyAt(at), "MACDONALD0A");
  EXPECT_EQ(KeyAt(at - 1), "MACDONALD0");
}

TEST_F(KeyIndexTest, EqualKeyNamesEndAsTheExchangeSortLeavesThem) {
  // Worked by hand: gap 2 exchanges B1 and A3; gap 1 then moves B1 to the end.
  FillIndex({"B", "A", "A", "A"});
  SortKeyIndex();
  std::vector<int> numbers;
  for (int i = 1; i <= 4; ++i) numbers.push_back(KeyIndex[i].RecordNumber);
  EXPECT_EQ(numbers, (std::vector<int>{3, 2, 4, 1}));

  // A large index with many ties, against the transcription.
  std::mt19937 random(11);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back("K" + std::to_string(random() % 400));
  FillIndex(keys);
  // Copied before sorting, with the unused entry 0, so both sorts start from the same order and
  // the same positions. At most 400 different names among 3000 entries guarantee ties.
  std::vector<KeyIndexEntry> reference(KeyIndex, KeyIndex + RecordCount + 1);
  ReferenceSort(reference);
  SortKeyIndex();
  for (int i = 1; i <= RecordCount; ++i) {
    ASSERT_EQ(KeyIndex[i].RecordNumber, reference[static_cast<std::size_t>(i)].RecordNumber) << "position " << i;
  }
}

TEST_F(KeyIndexTest, SearchesFindTheRightPositionAndRecord) {
  // The fillers move the first probe onto each of the three SMITHs in turn.
  const std::vector<std::vector<std::string>> files = {
      {"SMITHSON", "SMITH", "SMITHERS"},
      {"SMITHERS", "AAA", "SMITHSON", "SMITH"},
      {"ZZZ", "SMITHSON", "SMITH", "SMITHERS", "ZZZZ"},
  };
  for (const auto& keys : files) {
    SCOPED_TRACE(keys.size());
    BuildFrom(keys);
    int smith = 0;
    for (int i = 1; i <= RecordCount; ++i) if (KeyAt(i) == "SMITH") smith = i;

    GolferRecord r{};
    EXPECT_TRUE(FindKeyExact("SMITH", r));
    EXPECT_EQ(CurrentIndexPos, smith);
    EXPECT_EQ(FieldTrimmed(r.LastName), "LSMITH");

    // All three names begin with SMITH, so a probe may hit SMITHERS or SMITHSON first. The search
    // must still end on SMITH, the first of them in order.
    EXPECT_TRUE(FindKeyPrefix("SMITH", r));
    EXPECT_EQ(CurrentIndexPos, smith);
    EXPECT_EQ(FieldTrimmed(r.LastName), "LSMITH");

    EXPECT_TRUE(FindKeyPrefix("SMITHS", r));
    EXPECT_EQ(KeyAt(CurrentIndexPos), "SMITHSON");
    EXPECT_EQ(FieldTrimmed(r.LastName), "LSMITHSON");

    EXPECT_FALSE(FindKeyExact("SMIT", r));
    // Stored names are padded with blanks, but a blank typed after the name is not taken for
    // padding.
    EXPECT_FALSE(FindKeyExact("SMITH ", r));
    EXPECT_FALSE(FindKeyExact(" SMITH", r));
    EXPECT_FALSE(FindKeyExact("smith", r));
    CloseScoresFile();
  }
}

TEST_F(KeyIndexTest, AFailedSearchLeavesTheLastProbeAndTheBuffer) {
  BuildFrom({"YOUNG", "SMITH", "JONES", "BROWN", "ADAMS"});
  GolferRecord r = MakeGolfer("SENTINEL", "S", "S");
  const std::string before = Bytes(r);
  // The sorted order is ADAMS, BROWN, JONES, SMITH, YOUNG, and the first probe is the middle, (1 +
  // 5) / 2 = 3. CARTER is below JONES, leaving positions 1 and 2; probe 1 is too small, so the
  // search ends on 2.
  const struct { bool Prefix; std::string Text; int LastProbe; } cases[] = {
      {false, "CARTER", 2},   // JONES, ADAMS, BROWN
      {true, "Z", 5},         // JONES, SMITH, YOUNG
      {false, "AAA", 1},      // JONES, ADAMS
      {true, "JONESES", 4},   // JONES (shorter, so smaller), SMITH
  };
  for (const auto& c : cases) {
    // Starts from 0, which is no index position, so the value checked below must come from this
    // search.
    CurrentIndexPos = 0;
    EXPECT_FALSE(c.Prefix ? FindKeyPrefix(c.Text, r) : FindKeyExact(c.Text, r)) << c.Text;
    EXPECT_EQ(CurrentIndexPos, c.LastProbe) << c.Text;
    EXPECT_EQ(Bytes(r), before) << c.Text;
  }
  // The name that sorts first, by both searches.
  EXPECT_TRUE(FindKeyExact("ADAMS", r));
  EXPECT_EQ(CurrentIndexPos, 1);
  CurrentIndexPos = 0;
  EXPECT_TRUE(FindKeyPrefix("A", r));
  EXPECT_EQ(CurrentIndexPos, 1);
}

TEST_F(KeyIndexTest, SearchesOnAnEmptyIndexChangeNothing) {
  BuildKeyIndex();
  GolferRecord r = MakeGolfer("SENTINEL", "S", "S");
  const std::string before = Bytes(r);
  // Any value would do; an empty index offers nothing to probe, so it has to survive both
  // searches.
  CurrentIndexPos = 7;
  EXPECT_FALSE(FindKeyExact("SMITH", r));
  EXPECT_FALSE(FindKeyPrefix("S", r));
  EXPECT_EQ(CurrentIndexPos, 7);
  EXPECT_EQ(Bytes(r), before);
}

TEST_F(KeyIndexTest, EntriesAddedAndRenamedKeepTheOrder) {
  BuildFrom({"JONES", "ADAMS"});
  GolferRecord brown = MakeGolfer("BROWN", "BROWN", "BO");
  // Here 3 is the number of the new record. The call raises RecordCount itself and sorts the entry
  // in, giving ADAMS, BROWN, JONES.
  AddKeyIndexEntry(3, brown.KeyName);
  EXPECT_EQ(RecordCount, 3);
  EXPECT_EQ(KeyAt(1), "ADAMS");
  EXPECT_EQ(KeyAt(2), "BROWN");
  EXPECT_EQ(KeyIndex[2].RecordNumber, 3);
  GolferRecord aaron = MakeGolfer("AARON", "AARON", "AL");
  // Here 3 is an index position, not a record number: it holds JONES, which is record 1, whereas
  // record 3 is BROWN. The entry keeps its record number and moves to position 1.
  RenameKeyIndexEntry(3, aaron.KeyName);   // JONES becomes AARON
  EXPECT_EQ(KeyAt(1), "AARON");
  EXPECT_EQ(KeyIndex[1].RecordNumber, 1);
  EXPECT_EQ(KeyAt(3), "BROWN");
}

TEST_F(KeyIndexTest, KeyNameStoredReadsNothingAndKeepsThePosition) {
  BuildFrom({"SMITH", "SMITHERS", "SMITHSON"});
  // A search for SMITH would move this to 1, so staying at 3 shows that the lookup leaves the
  // browsing position alone.
  CurrentIndexPos = 3;
  GolferRecord before = CurrentRecord;
  // The file is gone: a read would stop the program.
  CloseScoresFile();
  unlink("Scores.Ran");
  const struct { const char* Key; bool Stored; } cases[] = {
      {"SMITH", true}, {"SMITHSON", true}, {"SMIT", false}, {"SMITH ", false}, {"smith", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyNameStored(c.Key), c.Stored) << c.Key;
  EXPECT_EQ(CurrentIndexPos, 3);
  EXPECT_EQ(std::memcmp(&before, &CurrentRecord, sizeof before), 0);
}

TEST_F(KeyIndexTest, LoadKeyIndexDrawsNothing) {
  WriteScoresFile({MakeGolfer("JONES", "J", "J"), MakeGolfer("ADAMS", "A", "A")});
  LoadKeyIndex();
  EXPECT_EQ(RecordCount, 2);
  EXPECT_EQ(KeyAt(1), "ADAMS");
  // The records are read in file order, so the buffer ends on the second one written, although
  // that name sorts first.
  EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), "ADAMS");   // the last record of the file
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
}
