// The purge of marked golfers: the screen, the files it leaves, and that no
// failure or crash at any point loses a golfer.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "screens/screens.h"
#include "store/purge.h"
#include "store/storefile.h"
#include "files/steps.h"

namespace {

std::string Encode(const std::vector<GolferRecord>& records) {
  std::string out;
  unsigned char b[RecordSize];
  for (const GolferRecord& r : records) {
    EncodeRecord(r, b);
    out.append(reinterpret_cast<const char*>(b), RecordSize);
  }
  return out;
}

bool Marked(const GolferRecord& r) { return r.Mark == '*'; }

std::vector<GolferRecord> InKeyOrder(std::vector<GolferRecord> records) {
  std::stable_sort(records.begin(), records.end(), [](const GolferRecord& a, const GolferRecord& b) {
    return std::memcmp(a.KeyName, b.KeyName, 20) < 0;
  });
  return records;
}

std::vector<GolferRecord> Kept(const std::vector<GolferRecord>& records) {
  std::vector<GolferRecord> out;
  for (const GolferRecord& r : InKeyOrder(records)) if (!Marked(r)) out.push_back(r);
  return out;
}

std::vector<std::string> MarkedKeys(const std::vector<GolferRecord>& records) {
  std::vector<std::string> out;
  for (const GolferRecord& r : InKeyOrder(records)) if (Marked(r)) out.push_back(FieldText(r.KeyName));
  return out;
}

// The first item (the quoted key name) of each line from byte `from` on.
std::vector<std::string> DeletedKeys(const std::string& content, std::size_t from = 0) {
  std::vector<std::string> keys;
  std::size_t at = from;
  while (at < content.size()) {
    std::size_t end = content.find("\r\n", at);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(at, end - at);
    if (line.size() >= 2 && line[0] == '"') keys.push_back(line.substr(1, line.find('"', 1) - 1));
    else keys.push_back("<" + line + ">");
    at = end + 2;
  }
  return keys;
}

// Present under the name, a dangling link included.
bool Exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

// n golfers in no particular order, every third marked, one score each.
std::vector<GolferRecord> Club(int n) {
  std::vector<GolferRecord> out;
  for (int i = 0; i < n; ++i) {
    int id = static_cast<int>((static_cast<long>(i) * 7919) % n);
    char key[16];
    std::snprintf(key, sizeof key, "G%05d", id);
    out.push_back(MakeGolfer(key, "LAST" + std::to_string(id), "FIRST", {{100, static_cast<int16_t>(70 + id % 30), 70.5f, 120.0f}},
                             static_cast<float>(id % 40) / 4.0f, id % 3 == 0 ? '*' : ' '));
  }
  return out;
}

const std::string Earlier = "\"EARLIER\",1,2\r\n";

class PurgeTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ResetFileSteps();
  }
  void TearDown() override {
    ResetFileSteps();
    ProgramTest::TearDown();
  }

  void Start(const std::vector<GolferRecord>& records) {
    WriteScoresFile(records);
    BuildKeyIndex();
  }

  // Enter to purge, then the keys after it; true when the purge returned.
  bool Purge(int keysAfter = 1) {
    HeadlessKey(Enter);
    for (int i = 0; i < keysAfter; ++i) HeadlessKey("x");
    return Run([] { PurgeMarkedRecords(CurrentRecord); });
  }

  // The end state of a completed purge.
  void ExpectPurged(const std::vector<GolferRecord>& records, const std::string& deletedBefore) {
    EXPECT_EQ(ReadFile("Scores.Ran"), Encode(Kept(records)));
    EXPECT_FALSE(Exists("GolfFILT.DAT"));
    EXPECT_FALSE(Exists("Scores.Bak"));
    std::string deleted = ReadFile("DELETED.seq");
    EXPECT_EQ(deleted.substr(0, deletedBefore.size()), deletedBefore);
    EXPECT_EQ(DeletedKeys(deleted, deletedBefore.size()), MarkedKeys(records));
    EXPECT_EQ(RecordCount, static_cast<int>(Kept(records).size()));
  }
};

}  // namespace

TEST_F(PurgeTest, EscAtTheFirstScreenChangesNothing) {
  std::vector<GolferRecord> club = {MakeGolfer("JONES", "JONES", "MARY"),
                                    MakeGolfer("ADAMS", "ADAMS", "AL", {}, 0, '*')};
  Start(club);
  HeadlessType("X1 ");
  HeadlessKey(Esc);
  EXPECT_TRUE(Run([] { PurgeMarkedRecords(CurrentRecord); }));
  EXPECT_EQ(Cells(2, 27, 27), "F I L T E R   R E C O R D S");
  std::string run;
  for (int i = 0; i < 29; ++i) run += "─";
  EXPECT_EQ(Cells(7, 25, 31), "┌" + run + "┐");
  EXPECT_EQ(Cells(8, 25, 31), "│" + std::string(29, ' ') + "│");
  EXPECT_EQ(Cells(9, 55, 1), "┘");
  EXPECT_EQ(ReadFile("Scores.Ran"), Encode(club));
  EXPECT_FALSE(Exists("DELETED.seq"));
  EXPECT_FALSE(Exists("GolfFILT.DAT"));
  EXPECT_EQ(RecordCount, 2);
}

TEST_F(PurgeTest, NoMarksRewritesTheFileInKeyNameOrder) {
  std::vector<GolferRecord> club = {MakeGolfer("JONES", "JONES", "MARY", {{1, 85, 71.5f, 113}}),
                                    MakeGolfer("ADAMS", "ADAMS", "AL"),
                                    MakeGolfer("BROWN", "BROWN", "BO", {{2, 90, 70, 120}, {3, 91, 70, 121}})};
  Start(club);
  EXPECT_TRUE(Purge());
  ExpectPurged(club, "");
  EXPECT_TRUE(Exists("DELETED.seq"));
  EXPECT_EQ(ReadFile("DELETED.seq"), "");
  const std::string at20(19, ' ');
  EXPECT_EQ(Row(6), at20 + "Checking Record Number: 3");
  EXPECT_EQ(Row(8), at20 + "Putting 0 records in DELETED.seq");
  EXPECT_EQ(Row(10), at20 + "Scores.Ran now contains 3 records");
  EXPECT_EQ(Row(18), std::string(20, ' ') + "3 records have been sorted and indexed");
  EXPECT_EQ(Row(23), std::string(26, ' ') + "Press any key to continue...");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(KeyIndex[i].RecordNumber, i);
}

TEST_F(PurgeTest, MarkedGolferBecomesOneDeletedLine) {
  // Only "*" marks: a blank, a zero byte or any other byte keeps the golfer.
  std::vector<GolferRecord> club = {
      MakeGolfer("WHITE", "WHITE", "WES", {}, 0, ' '),
      MakeGolfer("PARKER", "PARKER", "PAT", {{1234, 85, 71.2f, 113}}, 12.48f, '*'),
      MakeGolfer("BLACK", "BLACK", "BEA", {}, 0, '\0'),
      MakeGolfer("GREEN", "GREEN", "GUS", {}, 0, 'x'),
  };
  Start(club);
  EXPECT_TRUE(Purge());
  ExpectPurged(club, "");
  std::string line = "\"PARKER              \",\"01-01-24\",\"PARKER         \",\"PAT       \",\"*\",12.48,\" 1 \",85,71.2";
  for (int i = 0; i < 38; ++i) line += ",0";
  EXPECT_EQ(ReadFile("DELETED.seq"), line + "\r\n");
  EXPECT_EQ(Row(8), std::string(19, ' ') + "Putting 1 records in DELETED.seq");
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Scores.Ran now contains 3 records");
}

TEST_F(PurgeTest, EveryGolferMarked) {
  std::vector<GolferRecord> club = {MakeGolfer("B", "B", "B", {}, 0, '*'), MakeGolfer("A", "A", "A", {}, 0, '*')};
  Start(club);
  EXPECT_TRUE(Purge());
  ExpectPurged(club, "");
  EXPECT_EQ(ReadFile("Scores.Ran"), "");
  EXPECT_EQ(Row(8), std::string(19, ' ') + "Putting 2 records in DELETED.seq");
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Scores.Ran now contains 0 records");
  EXPECT_EQ(Row(18), std::string(18, ' ') + "There are no records in the Scores.Ran file");
}

TEST_F(PurgeTest, EmptyFileAndStrayBytes) {
  std::vector<GolferRecord> two = {MakeGolfer("Z", "Z", "Z"), MakeGolfer("Y", "Y", "Y", {}, 0, '*')};
  const struct { std::string Before; std::string After; std::string Row10; } cases[] = {
      {"", "", "Scores.Ran now contains 0 records"},
      {"abc", "", "Scores.Ran now contains 0 records"},
      {Encode(two) + std::string(50, '\x7f'), Encode(Kept(two)), "Scores.Ran now contains 1 records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Before.size());
    WriteFile("Scores.Ran", c.Before);
    BuildKeyIndex();
    EXPECT_TRUE(Purge());
    EXPECT_EQ(ReadFile("Scores.Ran"), c.After);
    EXPECT_EQ(Row(10), std::string(19, ' ') + c.Row10);
    EXPECT_TRUE(Exists("DELETED.seq"));
  }
}

TEST_F(PurgeTest, TwoPurgesAppendToTheSameDeletedSeq) {
  WriteFile("DELETED.seq", Earlier);
  std::vector<GolferRecord> club = {MakeGolfer("C", "C", "C"), MakeGolfer("A", "A", "A", {}, 0, '*'),
                                    MakeGolfer("B", "B", "B")};
  Start(club);
  EXPECT_TRUE(Purge());
  // Mark B as the browse screen does, then purge again.
  GolferRecord b{};
  ASSERT_TRUE(FindKeyExact("B", b));
  b.Mark = '*';
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, b);
  EXPECT_TRUE(Purge());
  std::string deleted = ReadFile("DELETED.seq");
  EXPECT_EQ(deleted.substr(0, Earlier.size()), Earlier);
  EXPECT_EQ(DeletedKeys(deleted, Earlier.size()),
            (std::vector<std::string>{"A" + std::string(19, ' '), "B" + std::string(19, ' ')}));
  EXPECT_EQ(ReadFile("Scores.Ran"), Encode({club[0]}));
}

TEST_F(PurgeTest, RecordsSharingAKeyNameAreEachKeptOrDeleted) {
  std::vector<GolferRecord> club = {MakeGolfer("SMITH", "SMITH", "ONE"), MakeGolfer("SMITH", "SMITH", "TWO", {}, 0, '*'),
                                    MakeGolfer("ADAMS", "ADAMS", "AL"), MakeGolfer("SMITH", "SMITH", "THREE")};
  Start(club);
  EXPECT_TRUE(Purge());
  std::vector<GolferRecord> after = ReadScoresFile();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(FieldTrimmed(after[0].FirstName), "AL");
  std::vector<std::string> smiths = {FieldTrimmed(after[1].FirstName), FieldTrimmed(after[2].FirstName)};
  std::sort(smiths.begin(), smiths.end());
  EXPECT_EQ(smiths, (std::vector<std::string>{"ONE", "THREE"}));
  std::string deleted = ReadFile("DELETED.seq");
  EXPECT_EQ(DeletedKeys(deleted).size(), 1u);
  EXPECT_NE(deleted.find("\"TWO       \""), std::string::npos);
}

// The purge sets the index of the new file without reading it back: it must
// be the index, record count and current record that reading the new file
// gives, and the last golfer gone through stays where the purge left it.
TEST_F(PurgeTest, TheIndexAfterAPurgeIsTheNewFilesOwn) {
  const std::vector<GolferRecord> mixed = {
      MakeGolfer("SMITH", "SMITH", "ONE", {{1, 80, 70, 113}}), MakeGolfer("ZED", "ZED", "Z", {}, 0, '*'),
      MakeGolfer("ADAMS", "ADAMS", "AL"), MakeGolfer("SMITH", "SMITH", "TWO", {}, 0, '*'),
      MakeGolfer("SMITH", "SMITH", "THREE", {{2, 90, 71, 120}}), MakeGolfer("BROWN", "BROWN", "BO", {}, 0, '*')};
  const struct { const char* Case; std::vector<GolferRecord> Club; const char* LastKept; } cases[] = {
      {"last golfer marked", mixed, "THREE"},
      {"every golfer marked", {MakeGolfer("B", "B", "B", {}, 0, '*'), MakeGolfer("A", "A", "A", {}, 0, '*')}, ""},
      {"none marked", {MakeGolfer("B", "B", "BEE"), MakeGolfer("C", "C", "CEE"), MakeGolfer("A", "A", "AY")}, "CEE"},
  };
  unsigned char a[RecordSize], b[RecordSize];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    HeadlessReset();
    Start(c.Club);
    EXPECT_TRUE(Purge());
    const GolferRecord lastInKeyOrder = InKeyOrder(c.Club).back();
    if (*c.LastKept != '\0') EXPECT_EQ(FieldTrimmed(CurrentRecord.FirstName), c.LastKept);
    else EXPECT_EQ(FieldTrimmed(CurrentRecord.KeyName), FieldTrimmed(lastInKeyOrder.KeyName));
    EXPECT_EQ(CurrentIndexPos, static_cast<int>(c.Club.size()));
    const int count = RecordCount;
    std::vector<KeyIndexEntry> index(KeyIndex + 1, KeyIndex + 1 + count);
    GolferRecord current = CurrentRecord;
    LoadKeyIndex();
    ASSERT_EQ(RecordCount, count);
    for (int i = 1; i <= count; ++i) {
      EXPECT_EQ(index[static_cast<std::size_t>(i - 1)].RecordNumber, KeyIndex[i].RecordNumber) << i;
      EXPECT_EQ(std::memcmp(index[static_cast<std::size_t>(i - 1)].KeyName, KeyIndex[i].KeyName, 20), 0) << i;
    }
    EncodeRecord(current, a);
    EncodeRecord(CurrentRecord, b);
    EXPECT_EQ(std::memcmp(a, b, RecordSize), 0);
  }
}

TEST_F(PurgeTest, LeftoversOfACutPurgeAreNotTakenForData) {
  std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  const struct { const char* Name; std::string Content; bool LinkToScores; } cases[] = {
      {"GolfFILT.DAT", std::string(1000, 'g'), false},
      {"GolfFILT.DAT", "", false},
      {"Scores.Bak", std::string(50, 'b'), false},
      {"GolfFILT.DAT", "", true},   // a link must not be followed into Scores.Ran
      {"Scores.Bak", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.LinkToScores ? " link" : ""));
    unlink("DELETED.seq");
    Start(club);
    if (c.LinkToScores) ASSERT_EQ(symlink("Scores.Ran", c.Name), 0);
    else WriteFile(c.Name, c.Content);
    EXPECT_TRUE(Purge());
    ExpectPurged(club, "");
  }
}

TEST_F(PurgeTest, AFileThatCannotBeUsedStopsThePurgeAndChangesNothing) {
  std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  const struct { const char* Folder; std::string Message; } cases[] = {
      {"DELETED.seq", "Cannot open DELETED.seq: Is a directory"},
      {"GolfFILT.DAT", "Cannot remove GolfFILT.DAT: Is a directory"},
      {"Scores.Bak", "Cannot remove Scores.Bak: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    Start(club);
    ASSERT_EQ(mkdir(c.Folder, 0755), 0);
    WriteFile(std::string(c.Folder) + "/inside", "x");
    EXPECT_FALSE(Purge(0));   // the script ends with the message on view
    EXPECT_NE(Row(22).find(" " + c.Message + " "), std::string::npos) << Row(22);
    EXPECT_GT(HeadlessTones(), 0);
    EXPECT_TRUE(Purge(1));    // back to the menu after the one key
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    EXPECT_EQ(ReadFile("Scores.Ran"), Encode(club));
    if (std::string(c.Folder) != "GolfFILT.DAT") {
      EXPECT_FALSE(Exists("GolfFILT.DAT"));
    }
    EXPECT_EQ(RecordCount, 2);
    GolferRecord r{};
    EXPECT_TRUE(FindKeyExact("J", r));
    std::filesystem::remove_all(c.Folder);
  }
}

TEST_F(PurgeTest, AnIndexThatDoesNotMatchTheFileIsRefused) {
  std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  Start(club);
  // A record added to the file behind the index's back would be lost.
  WriteScoresFile({club[0], club[1], MakeGolfer("L", "L", "L")});
  EXPECT_FALSE(Purge(0));
  EXPECT_NE(Row(22).find("The index does not match Scores.Ran: nothing purged"), std::string::npos) << Row(22);
  EXPECT_EQ(ReadScoresFile().size(), 3u);
  EXPECT_FALSE(Exists("DELETED.seq"));
  EXPECT_FALSE(Exists("GolfFILT.DAT"));
}

// Every file operation in turn fails as a full disk would make it fail.
TEST_F(PurgeTest, AFailureAtAnyStepIsReportedAndLeavesAWholeFile) {
  const std::vector<GolferRecord> club = Club(60);
  const std::string old = Encode(club);
  // Fresh files, then the purge with step n failing and the given keys after Enter.
  auto purgeFailingAt = [&](int n, int keysAfter) {
    // Claimed afresh, so that what a failure left is put right before the
    // steps are counted.
    CloseScoresFile();
    unlink("GolfFILT.DAT");
    WriteFile("DELETED.seq", Earlier);
    WriteFile("Scores.Bak", "old backup");
    HeadlessReset();
    Start(club);
    ResetFileSteps();
    FileSteps.FailAt = n;
    FileSteps.FailErrno = ENOSPC;
    FileSteps.Record = true;   // to tell which step failed
    return Purge(keysAfter);
  };
  const auto failed = [](int n) {
    return n <= static_cast<int>(FileSteps.Steps.size()) ? FileSteps.Steps[static_cast<std::size_t>(n - 1)]
                                                         : FileStepRecord{FileStepKind::Open, "none"};
  };
  int unchanged = 0, swapped = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 400) << "the purge never completed";
    SCOPED_TRACE("failing step " + std::to_string(n));
    // No key for the message: the script ends while it is on view.
    bool returned = false;
    try {
      returned = purgeFailingAt(n, 0);
      const FileStepRecord step = failed(n);
      SCOPED_TRACE(StepLines({step})[0]);
      // The old records file, replaced, is closed after the swap: that close
      // failing loses nothing and is not reported.
      if (step == FileStepRecord{FileStepKind::Close, "Scores.Ran"}) {
        ExpectPurged(club, Earlier);
        continue;
      }
      // The history follows the swap: its failure is shown in SQLite's
      // words, the purge stands, the next start catches the history up.
      if (step.File.compare(0, 10, "History.db") == 0) {
        EXPECT_FALSE(returned);
        EXPECT_NE(Row(22).find("History.db"), std::string::npos) << HeadlessScreen();
        ExpectPurged(club, Earlier);
        continue;
      }
    } catch (const HeadlessFatal& f) {
      // A read of the records file that fails stops the program: nothing
      // was written yet, or the swap was done.
      SCOPED_TRACE(f.Message);
      EXPECT_TRUE(f.Message == "Cannot read Scores.Ran: No space left on device" ||
                  f.Message.compare(0, 22, "Cannot read History.db") == 0);
      if (ReadFile("Scores.Ran") == old) EXPECT_EQ(ReadFile("DELETED.seq"), Earlier);
      else ExpectPurged(club, Earlier);
      continue;
    }
    if (FileSteps.Count < n) {   // no step failed: the purge went through
      ExpectPurged(club, Earlier);
      break;
    }
    EXPECT_FALSE(returned);
    EXPECT_NE(Row(22).find(": No space left on device"), std::string::npos) << HeadlessScreen();
    EXPECT_EQ(HeadlessTones(), 1);

    EXPECT_TRUE(purgeFailingAt(n, 2));
    EXPECT_FALSE(Exists("GolfFILT.DAT"));
    if (ReadFile("Scores.Ran") == old) {
      ++unchanged;
      EXPECT_EQ(ReadFile("DELETED.seq"), Earlier);
      EXPECT_EQ(RecordCount, 60);
      EXPECT_EQ(HeadlessKeysLeft(), 1);   // straight back after the message
    } else {
      // The swap itself was done; only making it durable failed.
      ++swapped;
      ExpectPurged(club, Earlier);
    }
  }
  EXPECT_GT(unchanged, 5);
  EXPECT_GT(swapped, 0);
}

// The purge is cut short at every step of its file operations in turn, as a
// crash or power cut would, in a child process; the files it leaves must lose
// no golfer, and a purge started afterwards must complete.
TEST_F(PurgeTest, ACrashAtAnyStepLosesNoGolfer) {
  // Enough golfers for the new file to go out in more than one write.
  const std::vector<GolferRecord> club = Club(5400);
  const std::string old = Encode(club);
  const std::string kept = Encode(Kept(club));
  ASSERT_GT(kept.size(), std::size_t{1} << 20);
  const std::vector<std::string> marked = MarkedKeys(club);
  const auto fresh = [&] {
    CloseScoresFile();
    WriteScoresFile(club);
    WriteFile("DELETED.seq", Earlier);
    WriteFile("GolfFILT.DAT", std::string(777, 'g'));
    WriteFile("Scores.Bak", std::string(301, 'b'));
  };
  // Cut at each step of the purge's own files and at the first of the
  // history's, which comes after the swap (the next start catches the
  // history up), then not at all.
  fresh();
  HeadlessReset();
  BuildKeyIndex();
  HeadlessKey(Enter);
  HeadlessKey("x");
  const std::vector<FileStepRecord> steps = StepsOf([&] { Run([] { PurgeMarkedRecords(CurrentRecord); }); });
  std::vector<int> cuts;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    cuts.push_back(static_cast<int>(i) + 1);
    if (steps[i].File.compare(0, 10, "History.db") == 0) break;
  }
  cuts.push_back(0);

  for (int n : cuts) {
    SCOPED_TRACE("cut before step " + std::to_string(n) +
                 (n > 0 ? ": " + StepLines({steps[static_cast<std::size_t>(n - 1)]})[0] : ""));
    fresh();
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        HeadlessReset();
        BuildKeyIndex();
        ResetFileSteps();
        FileSteps.CutAt = n;
        HeadlessKey(Enter);
        HeadlessKey("x");
        PurgeMarkedRecords(CurrentRecord);
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == FileStepCutStatus || code == 0) << "child ended with " << code;

    std::string scores = ReadFile("Scores.Ran");
    std::string deleted = ReadFile("DELETED.seq");
    ASSERT_EQ(deleted.substr(0, Earlier.size()), Earlier);
    std::vector<std::string> lines = DeletedKeys(deleted, Earlier.size());
    if (scores == kept) {
      EXPECT_EQ(lines, marked);   // the swap came after the lines were on disk
    } else {
      ASSERT_EQ(scores, old) << "Scores.Ran is neither the old file nor the new one";
    }

    // The next purge tidies up and ends in the right state.
    HeadlessReset();
    ResetFileSteps();
    BuildKeyIndex();
    EXPECT_TRUE(Purge());
    EXPECT_EQ(ReadFile("Scores.Ran"), kept);
    EXPECT_FALSE(Exists("GolfFILT.DAT"));
    EXPECT_FALSE(Exists("Scores.Bak"));
    EXPECT_FALSE(Exists("DELETED.pnd"));
    // Lines of a purge cut short before its swap came off again; those of
    // one cut after it stayed: each purged golfer is there exactly once.
    EXPECT_EQ(DeletedKeys(ReadFile("DELETED.seq"), Earlier.size()), marked);
    EXPECT_EQ(code, n > 0 ? FileStepCutStatus : 0);
  }
}

// A linked Scores.Ran stays a link, and the file it leads to (through a
// chain of links, in another folder) gets the new records, its mode, group
// and owner kept.
TEST_F(PurgeTest, ALinkedFileIsPurgedWhereItIsAndKeepsItsModeAndGroup) {
  const std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  std::filesystem::create_directories("shared");
  std::filesystem::create_directories("links");
  ASSERT_EQ(symlink("../shared/club.dat", "links/club"), 0);
  ASSERT_EQ(symlink("links/club", "Scores.Ran"), 0);
  WriteScoresFile(club);
  ASSERT_EQ(chmod("shared/club.dat", 0660), 0);
  // As root the test can give the file another owner and group; otherwise
  // the group it has is the one to keep.
  uid_t owner = getuid();
  gid_t group = getgid();
  if (geteuid() == 0) {
    owner = 65534;
    group = 1;
    ASSERT_EQ(chown("shared/club.dat", owner, group), 0);
  } else {
    std::printf("not root: the owner and group stay the test's own\n");
  }
  struct stat old;
  ASSERT_EQ(stat("shared/club.dat", &old), 0);
  BuildKeyIndex();
  EXPECT_TRUE(Purge());
  ExpectPurged(club, "");
  char target[64] = {};
  ASSERT_GT(readlink("Scores.Ran", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "links/club");
  EXPECT_TRUE(std::filesystem::is_symlink("links/club"));
  EXPECT_EQ(ReadFile("shared/club.dat"), Encode(Kept(club)));
  EXPECT_FALSE(Exists("shared/GolfFILT.DAT"));
  struct stat now;
  ASSERT_EQ(stat("shared/club.dat", &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0660u);
  EXPECT_EQ(now.st_uid, owner);
  EXPECT_EQ(now.st_gid, group);
}

TEST_F(PurgeTest, AFileThatCannotBeReplacedWholeIsRefusedWithNothingWritten) {
  const std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  const struct { const char* Case; const char* Message; } cases[] = {
      {"hard link", "Scores.Ran has 2 hard links, which replacing it would split"},
      {"fifo", "DELETED.seq is not a regular file"},
      {"fifo with a reader", "DELETED.seq is not a regular file"},
      {"device", "DELETED.seq is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    HeadlessReset();
    Start(club);
    const std::string name = c.Case;
    int reader = -1;
    if (name == "hard link") {
      ASSERT_EQ(link("Scores.Ran", "second-name"), 0);
    } else if (name == "device") {
      ASSERT_EQ(symlink("/dev/null", "DELETED.seq"), 0);
    } else {
      ASSERT_EQ(mkfifo("DELETED.seq", 0644), 0);
      if (name == "fifo with a reader") reader = open("DELETED.seq", O_RDONLY | O_NONBLOCK);
    }
    EXPECT_FALSE(Purge(0));   // the message is on view, nothing blocked
    EXPECT_NE(Row(22).find(c.Message), std::string::npos) << Row(22);
    EXPECT_EQ(Row(18), std::string(18, ' ') + "Nothing was purged: Scores.Ran is as it was");
    EXPECT_EQ(ReadFile("Scores.Ran"), Encode(club));
    EXPECT_FALSE(Exists("GolfFILT.DAT"));
    EXPECT_FALSE(Exists("DELETED.pnd"));
    if (name == "hard link") {
      EXPECT_FALSE(Exists("DELETED.seq"));
    }
    if (reader >= 0) {
      char b;
      EXPECT_EQ(read(reader, &b, 1), 0);   // not a byte went down the pipe
      close(reader);
    }
    unlink("second-name");
    unlink("DELETED.seq");
  }
}

// What a purge cut short left is put right when the file is next claimed:
// lines of a purge cut before its swap come off, those of one cut after it
// stay, a half-written intent is dropped.
TEST_F(PurgeTest, APurgeCutShortIsPutRightAtTheNextStart) {
  const std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K")};
  const std::string added = "\"J\",1\r\n";
  struct stat scores;
  const struct { const char* Case; bool SameFile; bool Whole; std::string After; bool FilterLeft; } cases[] = {
      {"cut before the swap", false, true, Earlier, false},
      {"cut after the swap", true, true, Earlier + added, false},
      {"cut while the intent was written", false, false, Earlier + added, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    CloseScoresFile();
    WriteScoresFile(club);
    // After the swap the purge's new file has the name Scores.Ran.
    if (!c.SameFile) WriteFile("GolfFILT.DAT", "new file of the cut purge");
    WriteFile("DELETED.seq", Earlier + added);
    ASSERT_EQ(stat(c.SameFile ? "Scores.Ran" : "GolfFILT.DAT", &scores), 0);
    char line[128];
    std::snprintf(line, sizeof line, "PARLENZA PURGE %zu %ju %ju\n", Earlier.size(),
                  static_cast<uintmax_t>(scores.st_dev), static_cast<uintmax_t>(scores.st_ino));
    std::string intent = line;
    WriteFile("DELETED.pnd", c.Whole ? intent : intent.substr(0, 20));
    BuildKeyIndex();
    EXPECT_EQ(ReadFile("DELETED.seq"), c.After);
    EXPECT_FALSE(Exists("DELETED.pnd"));
    EXPECT_EQ(Exists("GolfFILT.DAT"), c.FilterLeft);
    EXPECT_EQ(ReadFile("Scores.Ran"), Encode(club));
    unlink("GolfFILT.DAT");
  }
}

// A copy that has the file already puts a cut purge right at its own purge.
TEST_F(PurgeTest, APurgeCutShortIsPutRightAtTheNextPurge) {
  const std::vector<GolferRecord> club = {MakeGolfer("K", "K", "K"), MakeGolfer("J", "J", "J", {}, 0, '*')};
  Start(club);
  WriteFile("GolfFILT.DAT", "new file of the cut purge");
  struct stat made;
  ASSERT_EQ(stat("GolfFILT.DAT", &made), 0);
  char line[128];
  std::snprintf(line, sizeof line, "PARLENZA PURGE %zu %ju %ju\n", Earlier.size(), static_cast<uintmax_t>(made.st_dev),
                static_cast<uintmax_t>(made.st_ino));
  WriteFile("DELETED.pnd", line);
  WriteFile("DELETED.seq", Earlier + "\"J\",1\r\n");
  EXPECT_TRUE(Purge());
  ExpectPurged(club, Earlier);
  EXPECT_FALSE(Exists("DELETED.pnd"));
}
