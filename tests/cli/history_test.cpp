#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "harness.h"
#include "run_command.h"
#include "store/history.h"

namespace {

// The fields of each CSV line after the header (no field here is quoted).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = text.find("\r\n") + 2;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    std::vector<std::string> fields;
    std::size_t from = start;
    for (std::size_t comma; (comma = text.find(',', from)) < end; from = comma + 1) {
      fields.push_back(text.substr(from, comma - from));
    }
    fields.push_back(text.substr(from, end - from));
    rows.push_back(fields);
    start = end + 2;
  }
  return rows;
}

std::size_t HeldRows(const std::string& key) {
  std::vector<HistoryRow> rows;
  std::string failure;
  EXPECT_TRUE(HistoryRows(key, false, rows, failure)) << failure;
  return rows.size();
}

std::string Key20(const std::string& key) { return key + std::string(20 - key.size(), ' '); }

constexpr const char* ImportHeader = "key_name,played_on,score,rating,slope,pcc,entered_at\r\n";
constexpr const char* GolferHeader =
    "played_on,score,rating,slope,pcc,differential,counts,index_after,adjustment,source,entered_at\r\n";

class HistoryTest : public ProgramTest {
 public:
  void SetUp() override {
    ProgramTest::SetUp();
    HeadlessSetClock(2026, 12, 31, 12, 0, 0);
  }
};

// SMITH's two rows, older last in the file: one with no course data (slope
// 0: no differential), one with a PCC of 1: (85 - 72 - 1) x 113 / 113 = 12.0.
// Two scores give no index, so none counts.
TEST_F(HistoryTest, OneGolfersTableAndCsvAfterAnImport) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1001, 88, 70.0f, 120.0f}}),
                   MakeGolfer("ADAMS", "Adams", "Al"), MakeGolfer("JONES", "Jones", "Jo")});
  WriteFile("h.csv", std::string(ImportHeader) +
                         "smith,2026-05-10,85,72,113,1,2026-05-10 18:45:00\r\n"
                         "ADAMS,2026-03-01,80,71,120,0,\r\n"
                         "Smith,2026-04-02,90,70.5,0,0,\r\n");
  CommandResult r = RunCommandLine({"history", "import", "h.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Imported 3 scores of 2 golfers into History.db.\n");
  EXPECT_EQ(r.Err, "");

  // As typed: upper-cased, trailing blanks ignored.
  for (const char* typed : {"SMITH", "smith", "Smith  "}) {
    SCOPED_TRACE(typed);
    r = RunCommandLine({"history", typed});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // Played on in 10, then two blanks before each column: score in 5,
    // rating and slope in 6, PCC in 3, the differential in 6, counts in 6
    // (left), the index after in 5, and what was applied.
    EXPECT_EQ(r.Out,
              "Played on   Score  Rating   Slope  PCC    Diff  Counts  Index  Adjustment\n"
              "2026-04-02     90    70.5       0    0       -  no          -\n"
              "2026-05-10     85      72     113    1    12.0  no          -\n");
  }

  r = RunCommandLine({"history", "smith", "--csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // The entered_at given is kept; the other is the time of the import.
  EXPECT_EQ(r.Out, std::string(GolferHeader) +
                       "2026-04-02,90,70.5,0,0,,no,,,history import,2026-12-31 12:00:00\r\n"
                       "2026-05-10,85,72,113,1,12.0,no,,,history import,2026-05-10 18:45:00\r\n");

  // A golfer without scores: the header alone.
  r = RunCommandLine({"history", "jones", "--csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, GolferHeader);

  r = RunCommandLine({"history", "nobody"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "parlenza: no golfer NOBODY in Scores.Ran\n");
}

// Differentials at 72 / 113: 82 gives 10.0, 84 12.0, 79 7.0. After the
// second day three scores make an index, the lowest less 2.0: 5.0, shown on
// both rows of that day; a later score without course data leaves it.
TEST_F(HistoryTest, TheIndexAfterEachDay) {
  WriteScoresFile({MakeGolfer("BRAVO", "Bravo", "Bo")});
  WriteFile("h.csv", std::string(ImportHeader) +
                         "BRAVO,2026-06-01,82,72,113,0,\r\n"
                         "BRAVO,2026-06-08,84,72,113,0,\r\n"
                         "BRAVO,2026-06-08,79,72,113,0,\r\n"
                         "BRAVO,2026-06-15,90,72,0,0,\r\n");
  ASSERT_EQ(RunCommandLine({"history", "import", "h.csv"}).Status, 0);
  const CommandResult r = RunCommandLine({"history", "BRAVO", "--csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto rows = CsvRows(r.Out);
  ASSERT_EQ(rows.size(), 4u);
  const char* const differentials[] = {"10.0", "12.0", "7.0", ""};
  const char* const indexes[] = {"", "5.0", "5.0", "5.0"};
  // Of three differentials the lowest counts.
  const char* const counts[] = {"no", "no", "yes", "no"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 11u) << r.Out;
    EXPECT_EQ(rows[i][5], differentials[i]) << i;
    EXPECT_EQ(rows[i][6], counts[i]) << i;
    EXPECT_EQ(rows[i][7], indexes[i]) << i;
  }
}

// In the export's order (golfer by golfer, by date, a day's rows in the
// order given), the export gives the file's first six columns back byte for
// byte; a quoted key name and a NaN rating included. Importing the export
// gives the same export again.
TEST_F(HistoryTest, ExportOfAnImportGivesTheRowsBack) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1001, 88, 70.0f, 120.0f}, {930, 92, 71.0f, 125.0f}}),
                   MakeGolfer("O,NEIL", "O'Neil", "Pat"), MakeGolfer("EMPTY", "Empty", "")});
  // The history follows the file from the first command on: SMITH's two
  // slots are its first rows.
  ASSERT_EQ(RunCommandLine({"history", "export"}).Status, 0);
  ASSERT_EQ(HeldRows(Key20("SMITH")), 2u);

  const std::string rows =
      "\"O,NEIL\",2025-11-30,101,nan,130.5,0\r\n"
      "\"O,NEIL\",2026-02-14,95,73.1,131,-2\r\n"
      "SMITH,2026-01-05,88,70,121,0\r\n"
      "SMITH,2026-01-05,86,69.5,118,0\r\n"
      "SMITH,2026-07-19,79,71.2,127,5\r\n";
  WriteFile("h.csv", "key_name,played_on,score,rating,slope,pcc\r\n" + rows);
  CommandResult r = RunCommandLine({"history", "import", "h.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Imported 5 scores of 2 golfers into History.db.\n");

  r = RunCommandLine({"history", "export"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string header = "key_name,played_on,score,rating,slope,pcc,differential,source,entered_at\r\n";
  ASSERT_EQ(r.Out.compare(0, header.size(), header), 0) << r.Out;
  std::string firstSix;
  for (std::size_t at = header.size(); at < r.Out.size();) {
    const std::size_t end = r.Out.find("\r\n", at);
    std::size_t cut = at;
    // The key name's quotes hold a comma: the sixth comma after them.
    if (r.Out[at] == '"') cut = r.Out.find('"', at + 1);
    for (int i = 0; i < 6; ++i) cut = r.Out.find(',', cut + 1);
    firstSix += r.Out.substr(at, cut - at) + "\r\n";
    at = end + 2;
  }
  EXPECT_EQ(firstSix, rows);
  // The differentials, (score - rating - pcc) x 113 / slope to a tenth: none
  // for a NaN rating, 23.9 x 113 / 131 = 20.62, 18 x 113 / 121 = 16.81,
  // 16.5 x 113 / 118 = 15.80, 2.8 x 113 / 127 = 2.49.
  const std::vector<std::string> differentials = {"", "20.6", "16.8", "15.8", "2.5"};
  std::size_t line = 0;
  for (std::size_t at = header.size(); at < r.Out.size(); ++line) {
    const std::size_t end = r.Out.find("\r\n", at);
    const std::string text = r.Out.substr(at, end - at);
    SCOPED_TRACE(text);
    ASSERT_LT(line, differentials.size());
    const std::string tail = "," + differentials[line] + ",history import,2026-12-31 12:00:00";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    at = end + 2;
  }
  EXPECT_EQ(line, differentials.size());

  // The old rows are kept, marked corrected at the time of the import.
  std::vector<HistoryRow> all;
  std::string failure;
  ASSERT_TRUE(HistoryRows(Key20("SMITH"), true, all, failure)) << failure;
  std::size_t corrected = 0;
  for (const HistoryRow& row : all) {
    if (row.CorrectedAt.empty()) continue;
    ++corrected;
    EXPECT_EQ(row.CorrectedAt, "2026-12-31 12:00:00");
    EXPECT_NE(row.Source, HistoryFromFile);
  }
  EXPECT_EQ(corrected, 2u);

  // The whole export, every column given, comes back as it was; -o writes
  // what standard output has.
  const std::string first = r.Out;
  WriteFile("again.csv", first);
  HeadlessSetClock(2027, 1, 9, 8, 0, 0);
  r = RunCommandLine({"history", "import", "again.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = RunCommandLine({"history", "export", "-o", "out.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(ReadFile("out.csv"), first);
}

// Scores.Ran gets the newest twenty of 25 rows in its slots, slot 1 the
// newest, dated MMDD; the count is 25. The newest twenty at 72 / 113: ten
// of 97 (differential 25.0) and the rest higher, so the lowest ten average
// 25.0 and the handicap is 25.0 x 0.96 = 24.0 (24 minus 5.4e-7 rounds to 24
// in a single). The five oldest, of 80 (8.0), would lower it.
TEST_F(HistoryTest, TheNewestTwentyGoInTheSlots) {
  GolferRecord smith = MakeGolfer("SMITH", "Smith", "John", {{1001, 88, 70.0f, 120.0f}}, 3.5f, '*', "02-03-21");
  const GolferRecord adams = MakeGolfer("ADAMS", "Adams", "Al", {{505, 90, 72.0f, 113.0f}});
  WriteScoresFile({adams, smith});
  const std::string adamsBytes = ReadFile("Scores.Ran").substr(0, RecordSize);

  std::string csv = ImportHeader;
  // The newest first, then the oldest, then the rest: the file's order is
  // not the order played. Of the two rows of June 19, the later in the file
  // is the newer.
  csv += "SMITH,2026-06-19,106,72,113,0,\r\n";
  for (int d = 1; d <= 5; ++d) csv += "SMITH,2026-05-0" + std::to_string(d) + ",80,72,113,0,\r\n";
  csv += "SMITH,2026-06-19,107,71.3,131,0,\r\n";
  for (int d = 18; d >= 1; --d) {
    const std::string day = (d < 10 ? "0" : "") + std::to_string(d);
    const int score = d <= 10 ? 97 : 87 + d;
    csv += "SMITH,2026-06-" + day + "," + std::to_string(score) + ",72,113,0,\r\n";
  }
  WriteFile("h.csv", csv);
  const CommandResult r = RunCommandLine({"history", "import", "h.csv"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "Imported 25 scores of 1 golfer into History.db.\n");

  const std::vector<GolferRecord> records = ReadScoresFile();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ReadFile("Scores.Ran").substr(0, RecordSize), adamsBytes);
  const GolferRecord& after = records[1];
  EXPECT_EQ(FieldText(after.KeyName), Key20("SMITH"));
  EXPECT_EQ(FieldTrimmed(after.LastName), "Smith");
  EXPECT_EQ(FieldText(after.StartDate), "02-03-21");
  EXPECT_EQ(after.Mark, '*');
  EXPECT_EQ(FieldText(after.TotalScores), " 25");
  EXPECT_EQ(after.Handicap, 24.0f);
  // Slot k: June 19 twice (107, then 106), then June 21 - k: 108 - k down
  // to June 11 (98), then 97.
  EXPECT_EQ(after.Slot[1].ScoreDate, 619);
  EXPECT_EQ(after.Slot[1].Score, 107);
  EXPECT_EQ(after.Slot[1].CourseRating, 71.3f);
  EXPECT_EQ(after.Slot[1].SlopeRating, 131.0f);
  EXPECT_EQ(after.Slot[2].ScoreDate, 619);
  EXPECT_EQ(after.Slot[2].Score, 106);
  for (int k = 3; k <= SlotCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(after.Slot[k].ScoreDate, 600 + 21 - k);
    EXPECT_EQ(after.Slot[k].Score, k <= 10 ? 108 - k : 97);
    EXPECT_EQ(after.Slot[k].CourseRating, 72.0f);
    EXPECT_EQ(after.Slot[k].SlopeRating, 113.0f);
  }
  EXPECT_EQ(HeldRows(Key20("SMITH")), 25u);
  EXPECT_EQ(HeldRows(Key20("ADAMS")), 1u);
}

// Every problem on a line of its own, by line, with its column; nothing
// written, neither Scores.Ran nor History.db.
TEST_F(HistoryTest, ImportRefusedWithEveryProblemAndNothingWritten) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1001, 88, 70.0f, 120.0f}}),
                   MakeGolfer("TWIN", "Twin", "One"), MakeGolfer("TWIN", "Twin", "Two")});
  ASSERT_EQ(RunCommandLine({"history", "export"}).Status, 0);
  const std::string scores = ReadFile("Scores.Ran"), history = ReadFile("History.db");
  ASSERT_FALSE(history.empty());

  WriteFile("h.csv", std::string(ImportHeader) +
                         "SMITH,2026-06-01,85,72,113,0,\r\n"
                         "SMITH,2026-02-30,85,72,113,0,\r\n"
                         "SMITH,2026-06-01,1000,72,113,0,\r\n"
                         "SMITH,2026-06-01,0,72,113,0,\r\n"
                         "SMITH,2026-06-01,8.5,72,113,0,\r\n"
                         "SMITH,2026-06-01,,72,113,0,\r\n"
                         "SMITH,2026-06-01,85,seventy,113,0,\r\n"
                         "SMITH,2026-06-01,85,72,,0,\r\n"
                         "SMITH,2026-06-01,85,72,113,6,\r\n"
                         "SMITH,2026-06-01,85,72,113,-6,\r\n"
                         "NOBODY,2026-06-01,85,72,113,0,\r\n"
                         "ABCDEFGHIJKLMNOPQRSTU,2026-06-01,85,72,113,0,\r\n"
                         "SMITH,2026-06-01,85,72,113,0,yesterday\r\n"
                         "SMITH,2026-06-01,85,72,113,0\r\n"
                         "NOBODY,2026-06-02,85,72,113,0,\r\n"
                         "twin,2026-06-01,85,72,113,0,\r\n"
                         "SMITH,June 1,85,72,113,0,\r\n");
  const std::string problems =
      "parlenza: h.csv:3: played_on (column 2): \"2026-02-30\" is not a date as YYYY-MM-DD\n"
      "parlenza: h.csv:4: score (column 3): 1000 is not a score from 1 to 999\n"
      "parlenza: h.csv:5: score (column 3): 0 is not a score from 1 to 999\n"
      "parlenza: h.csv:6: score (column 3): \"8.5\" is not a whole number\n"
      "parlenza: h.csv:7: score (column 3): empty\n"
      "parlenza: h.csv:8: rating (column 4): \"seventy\" is not a number\n"
      "parlenza: h.csv:9: slope (column 5): empty\n"
      "parlenza: h.csv:10: pcc (column 6): 6 is outside the range -5 to 5\n"
      "parlenza: h.csv:11: pcc (column 6): -6 is outside the range -5 to 5\n"
      "parlenza: h.csv:12: key_name (column 1): NOBODY is not in Scores.Ran\n"
      "parlenza: h.csv:13: key_name (column 1): longer than 20 characters\n"
      "parlenza: h.csv:14: entered_at (column 7): \"yesterday\" is not a time as YYYY-MM-DD HH:MM:SS\n"
      "parlenza: h.csv:15: entered_at (column 7): the row has 6 fields, the header 7\n"
      "parlenza: h.csv:17: key_name (column 1): TWIN is in Scores.Ran 2 times (parlenza check lists them)\n"
      "parlenza: h.csv:18: played_on (column 2): \"June 1\" is not a date as YYYY-MM-DD\n"
      "parlenza: nothing imported: 15 problems in h.csv\n";
  for (const char* dryRun : {"--dry-run", ""}) {
    SCOPED_TRACE(dryRun);
    std::vector<std::string> args = {"history", "import", "h.csv"};
    if (*dryRun != '\0') args.push_back(dryRun);
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, problems);
    EXPECT_EQ(ReadFile("Scores.Ran"), scores);
    EXPECT_EQ(ReadFile("History.db"), history);
    CloseScoresFile();
  }
}

TEST_F(HistoryTest, ImportRefusesAHeaderWithoutTheColumnsItNeeds) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  const std::string scores = ReadFile("Scores.Ran");
  const std::pair<const char*, const char*> cases[] = {
      {"", "parlenza: h.csv:1: no header row (the file is empty)\n"},
      {"key_name,played_on,score,rating,slope\r\nSMITH,2026-06-01,85,72,113\r\n",
       "parlenza: h.csv:1: the header has no pcc column\n"},
      {"key_name,played_on,score,rating,slope,pcc,colour,key_name\r\n",
       "parlenza: h.csv:1: colour (column 7): not a column name of the history export\n"
       "parlenza: h.csv:1: key_name (column 8): also column 1\n"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    WriteFile("h.csv", text);
    const CommandResult r = RunCommandLine({"history", "import", "h.csv"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind(expected, 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find("parlenza: nothing imported: "), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile("Scores.Ran"), scores);
    CloseScoresFile();
  }
}

TEST_F(HistoryTest, DryRunChecksAndWritesNothing) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1001, 88, 70.0f, 120.0f}})});
  ASSERT_EQ(RunCommandLine({"history", "export"}).Status, 0);
  const std::string scores = ReadFile("Scores.Ran"), history = ReadFile("History.db");
  WriteFile("h.csv", std::string(ImportHeader) + "SMITH,2026-06-01,85,72,113,0,\r\nSMITH,2026-06-02,86,72,113,0,\r\n");
  CommandResult r = RunCommandLine({"history", "import", "-n", "h.csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "2 scores of 1 golfer would be imported into History.db (dry run: nothing written).\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), scores);
  EXPECT_EQ(ReadFile("History.db"), history);

  // Without Scores.Ran no golfer is there to take the scores, and none is
  // made.
  CloseScoresFile();
  std::remove("Scores.Ran");
  r = RunCommandLine({"history", "import", "h.csv"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "parlenza: h.csv:2: key_name (column 1): SMITH is not in Scores.Ran\n"
            "parlenza: nothing imported: 1 problem in h.csv\n");
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

TEST_F(HistoryTest, UsageErrors) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"history"}, "history needs a golfer's key name, export or import"},
      {{"history", "--frob"}, "unknown option --frob"},
      {{"history", "export", "all.csv"}, "history export takes no file name: 'all.csv' (use -o FILE)"},
      {{"history", "export", "--csv"}, "option --csv is not for history export"},
      {{"history", "export", "-o"}, "option -o needs a value"},
      {{"history", "import"}, "history import needs the CSV file to read"},
      {{"history", "import", "a.csv", "b.csv"}, "history import reads one file; 'b.csv' is one too many"},
      {{"history", "import", "a.csv", "-o", "x"}, "option -o is not for history import"},
      {{"history", "SMITH", "JONES"},
       "history takes one key name; 'JONES' is one too many (quote a key name with blanks)"},
      {{"history", "SMITH", "--dry-run"}, "option --dry-run is not for history KEY"},
      {{"history", "SMITH", "-o", "x"}, "option -o is not for history KEY"},
      {{"history", "SMITH", "-o", "-"}, "option -o is not for history KEY"},
      {{"history", "import", "a.csv", "-o", "-"}, "option -o is not for history import"}};
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("parlenza: ") + reason + "\nTry 'parlenza history --help'.\n");
  }
}

}  // namespace
