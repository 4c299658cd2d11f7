// A power cut at every step of the operations that write: the screens' save
// of a new golfer and of a score, the purge, import, export -o and the
// history import (the history's own writes within each). After the cut the
// program starts as it does; every golfer is whole, old or new (new once
// the operation had returned), each purged golfer is in DELETED.seq exactly
// once, `check` is clean and the history agrees with Scores.Ran. Then the
// other way round: with each sync left out in turn, some cut must break
// that, or the sync would not be needed (the table is printed).
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_command.h"
#include "console/headless.h"
#include "files/steps.h"
#include "handicap/handicap.h"
#include "harness.h"
#include "store/purge.h"
#include "store/redo.h"

namespace {

const std::string Earlier = "\"EARLIER\",1,2\r\n";

// Not in key-name order, so that even a purge with nobody marked changes the file.
std::vector<GolferRecord> Club(bool marks = true) {
  std::vector<GolferRecord> club;
  for (int i = 16; i >= 1; --i) {
    char key[8];
    std::snprintf(key, sizeof key, "G%02d", i);
    std::vector<FixtureScore> scores;
    for (int k = 0; k < i % 3 + 1; ++k) scores.push_back({static_cast<int16_t>(101 + k), static_cast<int16_t>(80 + i), 70.5f, 120.0f});
    club.push_back(MakeGolfer(key, "Last" + std::to_string(i), "First", scores, 0.0f, marks && i % 4 == 0 ? '*' : ' '));
  }
  return club;
}

// A new score in slot 1 of record n, as the screens add one.
void SaveScore(int n, int16_t score) {
  GolferRecord r;
  ReadRecord(n, r);
  for (int k = SlotCount; k > 1; --k) r.Slot[k] = r.Slot[k - 1];
  r.Slot[1] = ScoreSlot{120, score, 71.0f, 125.0f};
  const int count = TotalScoresValue(r) + 1;
  // The handicap as the screens form it, so that check finds it right.
  LoadWorkArrays(r);
  SetTotalScores(r, count);
  ComputeHandicap(r);
  SetTotalScores(r, count);
  WriteRecord(n, r);
}

struct Operation {
  const char* Name;
  bool Marks;                      // the club has golfers marked for the purge
  bool Started;                    // run in the started program (the screens), not as a command
  std::function<void()> Prepare;   // its other files
  std::function<void()> Warmup;    // done before, with the power cut armed, its steps not counted
  std::function<void()> Run;
  std::vector<std::string> Outputs;   // files that must be whole, old or new
  bool OutputsFollowScores;           // ... and new exactly when Scores.Ran is
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"save of a new golfer", true, true, [] {}, [] {},
       [] { WriteRecord(RecordCount + 1, MakeGolfer("NEWBIE", "New", "Ned", {{301, 88, 70.0f, 113.0f}})); },
       {}, false},
      {"save of a score", true, true, [] {}, [] {}, [] { SaveScore(3, 77); }, {}, false},
      // Nothing the history follows: no write of its own after the record's.
      {"save of a mark", true, true, [] {}, [] {},
       [] {
         GolferRecord r;
         ReadRecord(2, r);
         r.Mark = '*';
         WriteRecord(2, r);
       },
       {}, false},
      {"save of a score over a redo entry in use", true, true, [] {},
       [] {
         for (int k = 0; k < RedoSlots; ++k) SaveScore(1 + k % 16, static_cast<int16_t>(60 + k));
       },
       [] { SaveScore(5, 99); }, {}, false},
      {"purge", true, true, [] { ProgramTest::WriteFile("DELETED.seq", Earlier); }, [] {},
       [] {
         GolferRecord r;
         PurgeCounts counts;
         std::string failure;
         PurgeScoresFile(r, counts, failure);
       },
       {"DELETED.seq"}, true},
      // Only put in key-name order: the history has nothing to write.
      {"purge with nobody marked", false, true, [] {}, [] {},
       [] {
         GolferRecord r;
         PurgeCounts counts;
         std::string failure;
         PurgeScoresFile(r, counts, failure);
       },
       {}, false},
      {"import", true, false,
       [] {
         ProgramTest::WriteFile("new.csv", "key_name,last_name,first_name,date_1,score_1,rating_1,slope_1\r\n"
                                           "NEWA,Alpha,Ann,1201,85,71.5,125\r\nNEWB,Beta,Bob,,,,\r\n");
       },
       [] {}, [] { RunCommandLine({"import", "new.csv"}); }, {}, false},
      {"export -o", true, false, [] { ProgramTest::WriteFile("out.csv", "earlier export\r\n"); }, [] {},
       [] { RunCommandLine({"export", "-o", "out.csv"}); }, {"out.csv"}, false},
      {"history import", true, false,
       [] {
         ProgramTest::WriteFile("h.csv", "key_name,played_on,score,rating,slope,pcc\r\n"
                                         "G02,2026-05-10,85,72,113,0\r\nG02,2026-06-01,83,72,113,0\r\n");
       },
       [] {}, [] { RunCommandLine({"history", "import", "h.csv"}); }, {}, false},
  };
  return ops;
}

// The held rows of the golfer with the 20 bytes key.
int HeldRows(const char* key) {
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(HistoryFileName, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*) FROM scores WHERE key_name = ?1 AND corrected_at IS NULL AND purged_on IS NULL",
                       -1, &stmt, nullptr);
    sqlite3_bind_blob(stmt, 1, key, 20, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

struct Snapshot {
  std::string Scores;
  std::vector<std::string> Outputs;
};

class PowerCutTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    HeadlessSetClock(2027, 1, 2, 9, 0, 0);
  }
  void TearDown() override {
    ResetFileSteps();
    PowerCutDisarm();
    ProgramTest::TearDown();
  }

  Snapshot Take(const Operation& op) {
    Snapshot s{ReadFile("Scores.Ran"), {}};
    for (const std::string& name : op.Outputs) s.Outputs.push_back(ReadFile(name));
    return s;
  }

  // The folder as a club left it: Scores.Ran, the history seeded, the
  // operation's other files.
  void Fresh(const Operation& op) {
    CloseScoresFile();
    DIR* dir = opendir(".");
    while (struct dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') unlink(e->d_name);
    }
    closedir(dir);
    WriteScoresFile(Club(op.Marks));
    op.Prepare();
    HeadlessReset();
    LoadKeyIndex();
    CloseScoresFile();
  }

  // The operation run once through: its steps, what it leaves (New) and
  // what was there before it (Old).
  std::vector<FileStepRecord> Baseline(const Operation& op) {
    Fresh(op);
    if (op.Started) LoadKeyIndex();
    op.Warmup();
    Old = Take(op);
    std::vector<FileStepRecord> steps = StepsOf(op.Run);
    CloseScoresFile();
    New = Take(op);
    EXPECT_TRUE(Old.Scores != New.Scores || Old.Outputs != New.Outputs) << op.Name << " changed nothing";
    return steps;
  }

  // The operation with a power cut before step cut (0: after it has
  // returned), sync skip (0: none) left out, in a child process; then the
  // start and the checks. "" when all is well, else what is wrong.
  std::string CutAndCheck(const Operation& op, int cut, int skip, long torn = -1) {
    Fresh(op);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      int code = 0;
      try {
        HeadlessReset();
        if (op.Started) LoadKeyIndex();
        PowerCutArm({"."});
        op.Warmup();
        ResetFileSteps();
        FileSteps.CutAt = cut;
        FileSteps.PowerCut = true;
        FileSteps.SkipSync = skip;
        FileSteps.TornBytes = torn;
        op.Run();
      } catch (...) {
        code = 3;
      }
      PowerCutNow();
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != FileStepCutStatus)) {
      return "the operation failed";
    }
    const bool returned = WEXITSTATUS(status) == 0;
    return Check(op, returned);
  }

  std::string Check(const Operation& op, bool returned) {
    std::string wrong;
    try {
      HeadlessReset();
      LoadKeyIndex();
    } catch (const HeadlessFatal& f) {
      CloseScoresFile();
      return "the start stopped: " + f.Message;
    }
    const Snapshot now = Take(op);
    const bool isNew = now.Scores == New.Scores;
    if (!isNew && (returned || now.Scores != Old.Scores)) {
      wrong += returned ? "Scores.Ran is not the new one after the operation returned; "
                        : "Scores.Ran is neither the old nor the new one; ";
    }
    for (std::size_t i = 0; i < op.Outputs.size(); ++i) {
      const bool outNew = now.Outputs[i] == New.Outputs[i];
      const bool outOld = now.Outputs[i] == Old.Outputs[i];
      if (op.OutputsFollowScores ? (isNew ? !outNew : !outOld) : !(outNew || (outOld && !returned))) {
        wrong += op.Outputs[i] + " is not whole or not in step; ";
      }
    }
    const CommandResult check = RunCommandLine({"check"});
    if (check.Status != 0) wrong += "check: " + check.Out + check.Err + "; ";
    for (const GolferRecord& r : ::ReadScoresFile()) {
      const int held = HeldRows(r.KeyName);
      if (held != TotalScoresValue(r)) {
        wrong += FieldTrimmed(r.KeyName) + " has " + std::to_string(TotalScoresValue(r)) + " scores and " +
                 std::to_string(held) + " held rows; ";
      }
    }
    CloseScoresFile();
    return wrong;
  }

  Snapshot Old, New;
};

TEST_F(PowerCutTest, EveryOperationSurvivesAPowerCutAtEveryStep) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    const std::vector<FileStepRecord> steps = Baseline(op);
    for (int cut = 1; cut <= static_cast<int>(steps.size()) + 1; ++cut) {
      const int at = cut <= static_cast<int>(steps.size()) ? cut : 0;
      SCOPED_TRACE(at > 0 ? "cut before step " + std::to_string(at) + ": " + StepLines({steps[static_cast<std::size_t>(at - 1)]})[0]
                          : std::string("cut after the operation returned"));
      EXPECT_EQ(CutAndCheck(op, at, 0), "");
      // A write the cut tears: what the file had so far and 150 bytes of it
      // reached the disk (part of a record, of a page of the history).
      if (at > 0 && steps[static_cast<std::size_t>(at - 1)].Kind == FileStepKind::Write) {
        EXPECT_EQ(CutAndCheck(op, at, 0, 150), "") << "torn";
      }
    }
  }
}

// Each sync left out in turn: a cut at some step after it (or after the
// operation returned) must leave what the checks above catch.
TEST_F(PowerCutTest, EverySyncLeftOutIsCaught) {
  // Syncs of the program's own that the history's sync right after (the
  // unix VFS syncs the folder when it makes the journal) makes redundant in
  // that operation; the operation named after shows where each is needed.
  const struct { const char* Op; int Sync; const char* ShownBy; int ShownSync; } covered[] = {
      {"save of a new golfer", 1, "save of a mark", 1},
      {"save of a score", 1, "save of a mark", 1},
      {"purge", 5, "purge with nobody marked", 2},
      {"import", 2, "purge with nobody marked", 2},
      {"history import", 2, "purge with nobody marked", 2},
  };
  const auto isCovered = [&](const std::string& op, int sync) {
    for (const auto& c : covered) {
      if (op == c.Op && sync == c.Sync) return true;
    }
    return false;
  };
  std::vector<std::pair<std::string, int>> caughtRows;
  std::string table = "operation | sync | step | file | caught\n";
  for (const Operation& op : Operations()) {
    const std::vector<FileStepRecord> steps = Baseline(op);
    int sync = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!IsSyncStep(steps[i].Kind)) continue;
      ++sync;
      std::string caught;
      for (int cut = static_cast<int>(i) + 2; caught.empty() && cut <= static_cast<int>(steps.size()) + 1; ++cut) {
        caught = CutAndCheck(op, cut <= static_cast<int>(steps.size()) ? cut : 0, sync);
      }
      const bool sqlite = steps[i].File.compare(0, 10, "History.db") == 0;
      table += std::string(op.Name) + " | " + std::to_string(sync) + " | " + std::to_string(i + 1) + " " +
               FileStepKindName(steps[i].Kind) + " | " + steps[i].File + " | " +
               (caught.empty() ? "NOT CAUGHT" : "caught: " + caught.substr(0, caught.find(';'))) + "\n";
      if (!caught.empty()) caughtRows.push_back({op.Name, sync});
      if (!sqlite && !isCovered(op.Name, sync)) {
        EXPECT_NE(caught, "") << op.Name << ": sync " << sync << " of " << steps[i].File;
      }
    }
  }
  for (const auto& c : covered) {
    const bool shown = std::find(caughtRows.begin(), caughtRows.end(), std::make_pair(std::string(c.ShownBy), c.ShownSync)) != caughtRows.end();
    EXPECT_TRUE(shown) << c.Op << " sync " << c.Sync << " is not shown needed by " << c.ShownBy;
  }
  std::printf("%s", table.c_str());
  RecordProperty("syncs", table);
}

}  // namespace
