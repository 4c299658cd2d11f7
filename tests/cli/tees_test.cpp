// `parlenza tees import FILE` and `parlenza tees [--csv]`: the club's tee
// sets in History.db, replaced all at once or, on any problem, not at all;
// and the history of schema 1 taken up to the schema that holds them.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/files.h"
#include "harness.h"
#include "run_command.h"
#include "store/history.h"
#include "store/storefile.h"

namespace {

// A byte order mark, LF and CR LF line ends, blanks around fields, a gender
// in lower case, a quoted name with a comma, a name beyond ASCII (é is in
// code page 437), decimals with trailing zeros, and the ends of each range.
const char* const ClubTees =
    "\xEF\xBB\xBF" "course,tee,gender,par,rating,slope\r\n"
    "Old Course,White,M,72,71.1,129\r\n"
    " Old Course , White ,f, 72 , 73.0 ,130\n"
    "\"Links, The\",Red,M,70,68.50,113\r\n"
    "Ch\xC3\xA2teau,Blue,F,27,40,55\r\n"
    "Ch\xC3\xA2teau,Gold,F,90,90.000,155\r\n";

class TeesTest : public ProgramTest {};

// Three imports in a row on the same folder, so the counts hang on the order: 5 sets into an empty
// folder, 1 in place of those 5, then 0 in place of that 1. A step added between them changes the
// "replacing" figures after it.
TEST_F(TeesTest, ImportThenList) {
  WriteFile("tees.csv", ClubTees);
  CommandResult r = RunCommandLine({"tees", "import", "tees.csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "Imported 5 tee sets into History.db.\n");

  // The names as wide as the widest (â one character), the decimals as typed.
  r = RunCommandLine({"tees"});
  EXPECT_EQ(r.Status, 0);
  // Each column is as wide as its longest entry, with two blanks between. Course is 10 wide, so
  // Château, 7 characters, gets 3 blanks and the gap: 5 in all. Counted in bytes it would be 8,
  // and the rest of its row would shift one place left. Numbers are set to the right: 71.1 in a
  // width of 6, from 90.000, gets 2 blanks and the gap.
  EXPECT_EQ(r.Out,
            "Old Course  White  M  72    71.1  129\n"
            "Old Course  White  F  72    73.0  130\n"
            "Links, The  Red    M  70   68.50  113\n"
            "Ch\xC3\xA2teau     Blue   F  27      40   55\n"
            "Ch\xC3\xA2teau     Gold   F  90  90.000  155\n");
  r = RunCommandLine({"tees", "--csv"});
  EXPECT_EQ(r.Status, 0);
  // The listing has one settled form whatever the file had: no byte order mark, CR LF throughout,
  // blanks trimmed, f made F, and here quotes only around the name with a comma. The decimals stay
  // as typed, so 68.50 and 90.000 keep their zeros.
  EXPECT_EQ(r.Out,
            "course,tee,gender,par,rating,slope\r\n"
            "Old Course,White,M,72,71.1,129\r\n"
            "Old Course,White,F,72,73.0,130\r\n"
            "\"Links, The\",Red,M,70,68.50,113\r\n"
            "Ch\xC3\xA2teau,Blue,F,27,40,55\r\n"
            "Ch\xC3\xA2teau,Gold,F,90,90.000,155\r\n");

  // Another file, its columns in another order, takes the place of them all.
  WriteFile("new.csv", "slope,rating,par,gender,tee,course\r\n120,69.5,70,M,Yellow,New Course\r\n");
  r = RunCommandLine({"tees", "import", "new.csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Imported 1 tee set into History.db, replacing the 5 tee sets held before.\n");
  r = RunCommandLine({"tees", "--csv"});
  EXPECT_EQ(r.Out, "course,tee,gender,par,rating,slope\r\nNew Course,Yellow,M,70,69.5,120\r\n");
  // A header alone leaves none.
  WriteFile("none.csv", "course,tee,gender,par,rating,slope\r\n");
  r = RunCommandLine({"tees", "import", "none.csv"});
  EXPECT_EQ(r.Out, "Imported 0 tee sets into History.db, replacing the 1 tee set held before.\n");
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM tees"), std::vector<std::string>{"0"});
}

// A course or tee named like a formula reaches a spreadsheet as text, and
// the listing read back gives the same tee sets.
TEST_F(TeesTest, FormulaNamesAreGuardedAndComeBack) {
  // The names that need a guard arrive in two ways: =SUM(A1) and @Red bare, '-1 with its quote
  // already there. Import takes that quote off and the listing puts one back, so '-1 comes out
  // with one quote, not two.
  WriteFile("tees.csv", "course,tee,gender,par,rating,slope\r\n=SUM(A1),@Red,M,72,71.1,129\r\n'-1,Blue,F,72,70,120\r\n");
  ASSERT_EQ(RunCommandLine({"tees", "import", "tees.csv"}).Status, 0);
  CommandResult r = RunCommandLine({"tees", "--csv"});
  const std::string listed = r.Out;
  // Import takes one quote off a guarded text, as the export's import does.
  EXPECT_EQ(listed, "course,tee,gender,par,rating,slope\r\n"
                    "\"'=SUM(A1)\",\"'@Red\",M,72,71.1,129\r\n"
                    "\"'-1\",Blue,F,72,70,120\r\n");
  WriteFile("again.csv", listed);
  r = RunCommandLine({"tees", "import", "again.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(RunCommandLine({"tees", "--csv"}).Out, listed);
}

TEST_F(TeesTest, NoneHeldYet) {
  CommandResult r = RunCommandLine({"tees"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "parlenza: no tee sets in History.db: parlenza tees import FILE brings them in\n");
  r = RunCommandLine({"tees", "--csv"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "course,tee,gender,par,rating,slope\r\n");
  // Listing nothing makes no file.
  EXPECT_FALSE(FileExists("History.db"));
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

// Every problem of the file, each on its line and column, and nothing
// written: neither in a folder that holds tee sets already nor in an empty
// one.
TEST_F(TeesTest, ImportRefusedWithLineAndColumn) {
  struct Case {
    const char* Name;
    std::string File;
    const char* Err;
  };
  const Case cases[] = {
      {"empty", "", "parlenza: t.csv:1: no header row (the file is empty)\nparlenza: nothing imported: 1 problem in t.csv\n"},
      {"too large", std::string((std::size_t{1} << 20) + 1, ' '),
       "parlenza: t.csv is larger than 1048576 bytes, far more than any club's tee sets\n"},
      {"header", "course,tee,sex,par,rating,rating\r\nOld,White,M,72,71.1,129\r\n",
       "parlenza: t.csv:1: sex (column 3): not a column of the tee sets (course,tee,gender,par,rating,slope)\n"
       "parlenza: t.csv:1: rating (column 6): also column 5\n"
       "parlenza: t.csv:1: the header has no gender column\n"
       "parlenza: t.csv:1: the header has no slope column\n"
       "parlenza: nothing imported: 4 problems in t.csv\n"},
      {"rows",
       "course,tee,gender,par,rating,slope\r\n"
       "Old,White,M,72,71.1,129\r\n"
       ",Yellow,X,72.5,39.9,156\r\n"
       "Old,TwentyOneCharactersXY,M,26,90.01,54\r\n"
       "Old,Red,M,,-71,1e2\r\n"
       "Old,white,m,72,70,120\r\n"
       "Old,Blue,M,72,70.1234567,120\r\n"
       "Old,Blue,M,72,70\r\n"
       "Caf\xE2\x82\xAC,Blue,M,72,70,120\r\n"
       "Old,Green,M,99999999999,70,120\r\n"
       "\"Old,Blue,M,72,70,120\r\n",
       "parlenza: t.csv:3: course (column 1): empty\n"
       "parlenza: t.csv:3: gender (column 3): \"X\" is not M or F\n"
       "parlenza: t.csv:3: par (column 4): \"72.5\" is not a whole number\n"
       "parlenza: t.csv:3: rating (column 5): 39.9 is outside 40 to 90\n"
       "parlenza: t.csv:3: slope (column 6): 156 is outside 55 to 155\n"
       "parlenza: t.csv:4: tee (column 2): longer than 20 characters\n"
       "parlenza: t.csv:4: par (column 4): 26 is outside 27 to 90\n"
       "parlenza: t.csv:4: rating (column 5): 90.01 is outside 40 to 90\n"
       "parlenza: t.csv:4: slope (column 6): 54 is outside 55 to 155\n"
       "parlenza: t.csv:5: par (column 4): empty\n"
       "parlenza: t.csv:5: rating (column 5): \"-71\" is not a decimal number such as 71.4 (at most 6 decimals)\n"
       "parlenza: t.csv:5: slope (column 6): \"1e2\" is not a decimal number such as 129 (at most 6 decimals)\n"
       "parlenza: t.csv:6: tee (column 2): Old, white, M is also on line 2\n"
       "parlenza: t.csv:7: rating (column 5): \"70.1234567\" is not a decimal number such as 71.4 (at most 6 decimals)\n"
       "parlenza: t.csv:8: slope (column 6): the row has 5 fields, the header 6\n"
       "parlenza: t.csv:9: course (column 1): holds U+20AC, which is not in code page 437\n"
       "parlenza: t.csv:10: par (column 4): 99999999999 is outside 27 to 90\n"
       "parlenza: t.csv:11: course (column 1): a quoted field is not closed\n"
       "parlenza: nothing imported: 18 problems in t.csv\n"},
  };
  // The empty folder must come first: the import in the second pass leaves History.db and
  // Scores.Ran behind, and the first pass checks that neither appears.
  for (const bool held : {false, true}) {
    if (held) {
      WriteFile("tees.csv", ClubTees);
      ASSERT_EQ(RunCommandLine({"tees", "import", "tees.csv"}).Status, 0);
      // RunCommandLine works in this process, so no exit closes what the import opened; this does,
      // before the file's bytes are taken for comparison.
      CloseScoresFile();
    }
    // Bytes rather than rows, so that a refused import that wrote and undid its work, or wrote the
    // same tee sets again, is caught if it changed the file at all.
    const std::string before = held ? ReadFile("History.db") : "";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (held ? ", tee sets held" : ", empty folder"));
      WriteFile("t.csv", c.File);
      const CommandResult r = RunCommandLine({"tees", "import", "t.csv"});
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Out, "");
      EXPECT_EQ(r.Err, c.Err);
      EXPECT_EQ(FileExists("History.db"), held);
      EXPECT_EQ(FileExists("Scores.Ran"), held);
      if (held) {
        EXPECT_EQ(ReadFile("History.db"), before);
      }
    }
  }
}

TEST_F(TeesTest, ImportRefusedWhileAnotherCopyHoldsTheFile) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  WriteFile("tees.csv", ClubTees);
  // Another copy's lock: a description of the file of its own.
  const int fd = open("Scores.Ran", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The command runs in this same process, where a lock owned by the process would not stand in
  // its way. This one goes with the open file description, so the import meets it as it would
  // another program's.
  ASSERT_EQ(FileLock(fd), 0);
  CommandResult r = RunCommandLine({"tees", "import", "tees.csv"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err.rfind("parlenza: Scores.Ran is in use by another copy of Parlenza", 0), 0u) << r.Err;
  EXPECT_FALSE(FileExists("History.db"));
  close(fd);
  r = RunCommandLine({"tees", "import", "tees.csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(HistoryQuery("SELECT count(*) FROM tees"), std::vector<std::string>{"5"});
}

// Misuse of the command line ends with status 2 and a pointer to the help; trouble with a file, as
// at the end with missing.csv, ends with status 1 and no such pointer.
TEST_F(TeesTest, UsageErrors) {
  WriteFile("tees.csv", ClubTees);
  // The word import picks the subcommand only straight after tees: behind --csv it is a stray
  // argument. Two cases name tees.csv, which exists and would import, so the History.db check
  // below shows that bad arguments stop the command before it imports anything.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"tees", "--cvs"}, "unknown option --cvs"},
      {{"tees", "list"}, "tees takes no arguments but import FILE: 'list'"},
      {{"tees", "--csv", "import"}, "tees takes no arguments but import FILE: 'import'"},
      {{"tees", "import"}, "tees import needs the CSV file to read"},
      {{"tees", "import", "tees.csv", "more.csv"}, "tees import reads one file; 'more.csv' is one too many"},
      {{"tees", "import", "--dry-run", "tees.csv"}, "unknown option --dry-run"},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("parlenza: ") + reason + "\nTry 'parlenza tees --help'.\n");
  }
  EXPECT_FALSE(FileExists("History.db"));
  const CommandResult r = RunCommandLine({"tees", "import", "missing.csv"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "parlenza: Cannot open missing.csv: No such file or directory\n");
}

// A History.db as the program wrote it before the tee sets: the schema of
// version 1, copied here as it was, for it is what clubs hold.
const char* const SchemaVersion1 =
    "PRAGMA journal_mode = DELETE;"
    "CREATE TABLE scores("
    " id INTEGER PRIMARY KEY,"
    " key_name BLOB NOT NULL,"
    " played_on TEXT NOT NULL,"
    " typed_date INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " rating REAL,"
    " slope REAL,"
    " pcc INTEGER NOT NULL DEFAULT 0,"
    " differential_tenths INTEGER,"
    " source TEXT NOT NULL,"
    " entered_at TEXT NOT NULL,"
    " corrected_at TEXT,"
    " purged_on TEXT);"
    "CREATE INDEX scores_by_golfer ON scores(key_name, played_on, id);"
    "CREATE TABLE golfers("
    " key_name BLOB PRIMARY KEY,"
    " digest INTEGER NOT NULL,"
    " slots BLOB NOT NULL,"
    " slot_rows BLOB NOT NULL,"
    " whs_index INTEGER,"
    " low_index INTEGER,"
    " adjustment TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX golfers_digest ON golfers(key_name, digest);"
    "CREATE TABLE club(id INTEGER PRIMARY KEY CHECK (id = 1), digest INTEGER NOT NULL);"
    "INSERT INTO club VALUES(1, 0);"
    "PRAGMA user_version = 1;";

// Makes the history file with the tables of schema 1, then runs rows, which is more SQL, after
// them. It needs a place without those tables, as CREATE TABLE fails on a name in use. It must
// return void for ASSERT_EQ, which leaves this function only: the calling test goes on.
void MakeVersion1History(const std::string& rows) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(HistoryFileName, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, (SchemaVersion1 + rows).c_str(), nullptr, nullptr, &message);
  EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

TEST_F(TeesTest, AVersion1HistoryIsTakenUpAndKeepsItsRows) {
  // The differentials, in tenths, agree with (score - rating) * 113 / slope: (90 - 71.5) * 113 /
  // 125 = 16.7, held as 167, and (95 - 72) * 113 / 130 = 20.0, held as 200. The club digest is set
  // to 1234 because the schema starts it at 0, which a club table made afresh would show as well.
  MakeVersion1History(
      "INSERT INTO scores VALUES(1, CAST('SMITH               ' AS BLOB), '2026-12-20', 1220, 90, 71.5, 125.0, 0,"
      " 167, 'seeded', '2027-01-02 09:00:00', NULL, NULL);"
      "INSERT INTO scores VALUES(2, CAST('SMITH               ' AS BLOB), '2027-01-01', 101, 95, 72.0, 130.0, 0,"
      " 200, 'screens', '2027-01-02 09:00:00', '2027-01-03 10:00:00', NULL);"
      "INSERT INTO golfers VALUES(CAST('SMITH               ' AS BLOB), 42, x'00', x'00', NULL, NULL, '');"
      "UPDATE club SET digest = 1234;");
  // Read before any command runs, while the history is still at version 1, and compared again
  // after the take-up and after an import. The check for two rows keeps equal but empty results
  // from passing.
  const std::vector<std::string> scores = HistoryQuery("SELECT * FROM scores ORDER BY id");
  const std::vector<std::string> golfers = HistoryQuery("SELECT * FROM golfers");
  ASSERT_EQ(scores.size(), 2u);

  // The first command to open it takes it up.
  CommandResult r = RunCommandLine({"tees", "--csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "course,tee,gender,par,rating,slope\r\n");
  EXPECT_EQ(HistoryQuery("PRAGMA user_version"), std::vector<std::string>{"2"});
  EXPECT_EQ(HistoryQuery("SELECT * FROM scores ORDER BY id"), scores);
  EXPECT_EQ(HistoryQuery("SELECT * FROM golfers"), golfers);
  EXPECT_EQ(HistoryQuery("SELECT digest FROM club"), std::vector<std::string>{"1234"});
  // WAL mode is recorded in the database file, so a take-up that switched to it would show here.
  EXPECT_EQ(HistoryQuery("PRAGMA journal_mode"), std::vector<std::string>{"delete"});
  std::vector<HistoryRow> rows;
  std::string failure;
  ASSERT_TRUE(HistoryRows("", true, rows, failure)) << failure;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Score, 90);
  EXPECT_EQ(rows[0].Differential, 167);
  EXPECT_EQ(rows[1].CorrectedAt, "2027-01-03 10:00:00");

  // And holds tee sets from then on; another open leaves it as it is.
  CloseScoresFile();
  WriteFile("tees.csv", ClubTees);
  r = RunCommandLine({"tees", "import", "tees.csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  CloseScoresFile();
  r = RunCommandLine({"tees"});
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "Old Course  White  M  72    71.1  129");
  EXPECT_EQ(HistoryQuery("SELECT * FROM scores ORDER BY id"), scores);
  EXPECT_EQ(HistoryQuery("PRAGMA user_version"), std::vector<std::string>{"2"});
}

TEST_F(TeesTest, AHistoryOfAnUnknownSchemaIsLeftAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"3", "History.db was written by a newer Parlenza (schema 3); this one knows schema 2"},
      {"-1", "History.db has a schema no Parlenza wrote (schema -1); this one knows schema 2"},
  };
  for (const auto& [version, message] : cases) {
    SCOPED_TRACE(version);
    // The file of the case before would make CREATE TABLE fail. In the first round there is
    // nothing to remove, and that failure is ignored.
    std::remove(HistoryFileName);
    MakeVersion1History(std::string("PRAGMA user_version = ") + version + ";");
    const std::string before = ReadFile("History.db");
    const CommandResult r = RunCommandLine({"tees"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, std::string("parlenza: ") + message + "\n");
    EXPECT_EQ(ReadFile("History.db"), before);
  }
}

}  // namespace
