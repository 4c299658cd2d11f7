#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "handicap/handicap.h"
#include "harness.h"
#include "run_command.h"
#include "files/steps.h"

namespace {

// Splits at each CR LF without regard to quotes, so it suits only texts whose fields hold no such
// break. A final CR LF adds no empty line.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Without a further CR LF, end is npos, and npos - start is still longer than the text, so
    // substr takes all that is left.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// A golfer as the screens leave one: the count in their form, the handicap
// from ComputeHandicap with the count kept as adding scores keeps it.
GolferRecord ScreensGolfer(GolferRecord record, int count) {
  LoadWorkArrays(record);
  SetTotalScores(record, count);
  ComputeHandicap(record);
  // Set again so that the record ends with this count in the screens' form, whatever
  // ComputeHandicap leaves in the field.
  SetTotalScores(record, count);
  return record;
}

// Golfers with 20 scores each, in key-name order as a purge leaves the file,
// with the texts a CSV must take care of.
std::vector<GolferRecord> ClubFixture(int count) {
  std::vector<GolferRecord> golfers;
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t n) {
    // A small generator with a fixed seed, so each run builds the same club. Unsigned arithmetic
    // wraps by definition, and the lowest 8 bits are dropped because they repeat after few steps.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char* const lasts[] = {"Smith, Jr", "O\"Brien", "Jos\x82", "Bell\x07", "M\xFCller", "Lee\x01\x0A",
                               "\x00Nul", "Ng  Tran", "  Leading", "Plain"};
  for (int i = 0; i < count; ++i) {
    char key[8];
    // Zero padding makes byte order the same as number order, G00009 before G00010. Six characters
    // and the NUL fit the 8 bytes for numbers up to 99999.
    std::snprintf(key, sizeof key, "G%05d", i);
    std::string last = lasts[i % 10];
    // As a C string this name would end at its first byte and come out empty, so it is built again
    // with its length of 4.
    if (i % 10 == 6) last = std::string("\0Nul", 4);
    std::vector<FixtureScore> scores;
    for (int k = 1; k <= SlotCount; ++k) {
      const int16_t date = static_cast<int16_t>(next(32767));
      const int16_t score = static_cast<int16_t>(60 + next(60));
      // Ratings run from 65.0 to 76.9 in tenths, the kind of value that must survive the way
      // through decimal text.
      const float rating = static_cast<float>(650 + next(120)) / 10.0f;
      // Every 37th slot has no course data.
      const float slope = (i * SlotCount + k) % 37 == 0 ? 0.0f : static_cast<float>(55 + next(100)) + 0.5f * (k % 2);
      scores.push_back({date, score, rating, slope});
    }
    GolferRecord record = MakeGolfer(key, last, i % 3 == 0 ? "\x82mile" : "Ann, Jo", scores, 0.0f,
                                     i % 7 == 0 ? '*' : ' ', i % 5 == 0 ? "23/12/26" : "");
    // Counts above 20 stand for golfers who have entered more scores than the 20 slots keep.
    const int counts[] = {20, 20, 35, 150, 999};
    golfers.push_back(ScreensGolfer(record, counts[i % 5]));
  }
  return golfers;
}

class ExportTest : public ProgramTest {};

TEST_F(ExportTest, HeaderAndOneGolfersLine) {
  GolferRecord golfer = MakeGolfer("SMITH", "Smith, Jr", "O\"Neil",
                                   {{1201, 85, 71.5f, 125.0f}, {1130, 90, 70.3f, 0.0f}}, 12.48f, '*', "01-12-24");
  WriteScoresFile({MakeGolfer("ADAMS", "Adams", "Ann"), golfer});
  const CommandResult result = RunCommandLine({"export"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  const std::vector<std::string> lines = CsvLines(result.Out);
  ASSERT_EQ(lines.size(), 3u);
  std::string header = "key_name,start_date,last_name,first_name,total_scores,handicap,mark,whs_index";
  for (int k = 1; k <= 20; ++k) {
    const std::string n = std::to_string(k);
    header += ",date_" + n + ",score_" + n + ",rating_" + n + ",slope_" + n;
  }
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[1].substr(0, 28), "ADAMS,01-01-24,Adams,Ann,0,0");
  // One score with course data: no WHS index.
  std::string smith = "SMITH,01-12-24,\"Smith, Jr\",\"O\"\"Neil\",2,12.48,*,";
  smith += ",1201,85,71.5,125,1130,90,70.3,0";
  for (int k = 3; k <= 20; ++k) smith += ",0,0,0,0";
  EXPECT_EQ(lines[2], smith);
  EXPECT_EQ(result.Out.substr(result.Out.size() - 2), "\r\n");
}

// The export writes what is stored, NaN and the infinities too; import
// refuses them as check reports them, so the file comes back only once they
// are put right.
TEST_F(ExportTest, NanAndInfinitiesAreWrittenAndNotTakenBack) {
  const float inf = std::numeric_limits<float>::infinity();
  GolferRecord golfer = MakeGolfer("ODD", "Odd", "Values",
                                   {{1, 80, std::numeric_limits<float>::quiet_NaN(), inf}, {2, 81, -inf, 113.0f}});
  golfer.Handicap = -inf;
  WriteScoresFile({golfer});
  ASSERT_EQ(RunCommandLine({"export", "-o", "odd.csv"}).Status, 0);
  const std::vector<std::string> lines = CsvLines(ReadFile("odd.csv"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 24), "ODD,01-01-24,Odd,Values,");
  EXPECT_NE(lines[1].find(",-inf,"), std::string::npos);
  EXPECT_NE(lines[1].find(",1,80,nan,inf,2,81,-inf,113,"), std::string::npos);

  std::filesystem::create_directory("again");
  const CommandResult result = RunCommandLine({"-C", "again", "import", "odd.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err,
            "parlenza: odd.csv:2: rating_1 (column 11): \"nan\" is NaN, not a number a rating or slope can be\n"
            "parlenza: odd.csv:2: slope_1 (column 12): \"inf\" is infinite, not a number a rating or slope can be\n"
            "parlenza: odd.csv:2: rating_2 (column 15): \"-inf\" is infinite, not a number a rating or slope can be\n"
            "parlenza: nothing imported: 3 problems in odd.csv\n");
  EXPECT_FALSE(FileExists("again/Scores.Ran"));
}

// Export, then import into an empty folder: the same file byte for byte.
TEST_F(ExportTest, RoundTripOfThreeHundredGolfersIsByteForByte) {
  const std::vector<GolferRecord> golfers = ClubFixture(300);
  // A fixture out of key order is caught here, before it could look like a fault of the export or
  // import. The comparison covers the full width of the field, which needs no terminator.
  ASSERT_TRUE(std::is_sorted(golfers.begin(), golfers.end(), [](const GolferRecord& a, const GolferRecord& b) {
    return std::memcmp(a.KeyName, b.KeyName, sizeof a.KeyName) < 0;
  }));
  WriteScoresFile(golfers);
  const std::string original = ReadFile("Scores.Ran");
  CommandResult result = RunCommandLine({"export", "-o", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const std::string csv = ReadFile("club.csv");
  EXPECT_NE(csv.find("\"Smith, Jr\""), std::string::npos);
  EXPECT_NE(csv.find("\"O\"\"Brien\""), std::string::npos);
  // Bytes that are control codes elsewhere come out as the symbols code page 437 draws for them.
  // The 0x0A in "Lee" therefore is no line break in the CSV, and the field needs no quotes.
  EXPECT_NE(csv.find("Jos\u00e9,"), std::string::npos);
  EXPECT_NE(csv.find("Bell\u2022,"), std::string::npos);
  EXPECT_NE(csv.find("Lee\u263a\u25d9,"), std::string::npos);
  EXPECT_NE(csv.find("\u2400Nul,"), std::string::npos);

  std::filesystem::create_directory("empty");
  // The name club.csv still finds the file exported above, while the new Scores.Ran is made inside
  // the folder "empty".
  result = RunCommandLine({"-C", "empty", "import", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Added 300 golfers to Scores.Ran.\n");
  // EXPECT_TRUE instead of EXPECT_EQ, so that a failure does not print two whole binary files.
  EXPECT_TRUE(ReadFile(Dir + "/empty/Scores.Ran") == original);
}

// A club large enough to be exported and imported in pieces comes back the
// same, in order.
TEST_F(ExportTest, RoundTripOfALargeClubIsByteForByte) {
  WriteScoresFile(ClubFixture(7000));
  const std::string original = ReadFile("Scores.Ran");
  ASSERT_EQ(RunCommandLine({"export", "-o", "club.csv"}).Status, 0);
  // Guards the fixture: the CSV must exceed 2 MiB, or the test might no longer reach the work in
  // pieces.
  EXPECT_GT(ReadFile("club.csv").size(), std::size_t{2} << 20);
  std::filesystem::create_directory("empty");
  const CommandResult result = RunCommandLine({"-C", "empty", "import", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_TRUE(ReadFile(Dir + "/empty/Scores.Ran") == original);
}

// Texts a spreadsheet would take as formulas reach the CSV behind a quote,
// numbers as they are, and import gives back the same file byte for byte.
TEST_F(ExportTest, FormulaTextsAreGuardedAndComeBackByteForByte) {
  // In key-name order, as the round trip needs.
  const std::vector<GolferRecord> golfers = {
      ScreensGolfer(MakeGolfer("'=QUOTED", "'=x", "''+y", {{-5, 80, -1.5f, 113.0f}}, 0.0f, ' ', "'@"), 1),
      ScreensGolfer(MakeGolfer("+44", "-Minus", "@Ann", {}, 0.0f, ' ', "=1+1"), 0),
      ScreensGolfer(MakeGolfer("007", "O'Brien", "'Twas", {{105, 85, 72.3f, 114.0f}}, 0.0f, ' ', "0105"), 1),
      ScreensGolfer(MakeGolfer("=HYPERLINK(1)", "Tab\x09", "\x09Tab", {}, 0.0f, '*', "-2+3"), 0),
  };
  WriteScoresFile(golfers);
  const std::string original = ReadFile("Scores.Ran");
  ASSERT_EQ(RunCommandLine({"export", "-o", "club.csv"}).Status, 0);
  const std::vector<std::string> lines = CsvLines(ReadFile("club.csv"));
  ASSERT_EQ(lines.size(), 5u);
  const std::string starts[] = {
      "\"''=QUOTED\",\"''@\",\"''=x\",\"'''+y\",1,",
      "\"'+44\",\"'=1+1\",\"'-Minus\",\"'@Ann\",0,0,,,0,",
      "007,0105,O'Brien,'Twas,1,",
      "\"'=HYPERLINK(1)\",\"'-2+3\",Tab\u25cb,\u25cbTab,0,0,*,",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i + 1].substr(0, starts[i].size()), starts[i]);
  // The numbers as they are: a negative date and rating unguarded.
  EXPECT_NE(lines[1].find(",-5,80,-1.5,113,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find(",105,85,72.3,114,"), std::string::npos) << lines[3];

  std::filesystem::create_directory("empty");
  const CommandResult result = RunCommandLine({"-C", "empty", "import", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_TRUE(ReadFile(Dir + "/empty/Scores.Ran") == original);
}

// The workbook goes through the -o FILE writer: the records files refused, a
// failed write leaving the earlier file, the mode of a file written over
// kept, and nothing left in the temporary folder whatever happens.
TEST_F(ExportTest, WorkbookIsWrittenAsAnyOutputFile) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1201, 85, 71.5f, 125.0f}})});
  const std::string stored = ReadFile("Scores.Ran");
  std::filesystem::create_directory("tmp");
  const char* const oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", (Dir + "/tmp").c_str(), 1);
  const auto tmpIsEmpty = [this] { return std::filesystem::is_empty(Dir + "/tmp"); };

  CommandResult result = RunCommandLine({"export", "--xlsx", "-o", "Scores.Ran"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: will not write the export over Scores.Ran: it is one of the records files\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), stored);
  EXPECT_TRUE(tmpIsEmpty());

  // A full disk at any step of the writing leaves the earlier workbook
  // and nothing in the temporary folder.
  bool writeFailed = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    WriteFile("club.xlsx", "earlier export");
    chmod("club.xlsx", 0640);
    ResetFileSteps();
    FileSteps.FailAt = n;
    FileSteps.FailErrno = ENOSPC;
    result = RunCommandLine({"export", "--xlsx", "-o", "club.xlsx"});
    const bool reached = FileSteps.Count >= n;
    ResetFileSteps();
    // Only the clearing away of the temporary workbook, once the output is
    // in place, may leave it behind when it is the step that fails.
    if (result.Status != 0) {
      EXPECT_TRUE(tmpIsEmpty());
    }
    for (const auto& left : std::filesystem::recursive_directory_iterator(Dir + "/tmp")) {
      if (left.is_regular_file()) std::filesystem::remove(left.path());
    }
    for (const auto& left : std::filesystem::directory_iterator(Dir + "/tmp")) std::filesystem::remove(left.path());
    if (!reached) break;
    if (result.Status == 0 || result.Err.find("cannot sync the folder of") != std::string::npos) continue;
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(ReadFile("club.xlsx"), "earlier export") << result.Err;
    writeFailed = writeFailed || result.Err == "parlenza: cannot write club.xlsx: No space left on device\n";
  }
  EXPECT_TRUE(writeFailed);

  result = RunCommandLine({"export", "--xlsx", "-o", "club.xlsx"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(ReadFile("club.xlsx").substr(0, 4), "PK\x03\x04");
  struct stat st;
  ASSERT_EQ(stat("club.xlsx", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(tmpIsEmpty());

  // A temporary folder that cannot be made: a message, nothing written.
  setenv("TMPDIR", (Dir + "/missing").c_str(), 1);
  result = RunCommandLine({"export", "--xlsx", "-o", "new.xlsx"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err.rfind("parlenza: cannot make a temporary folder " + Dir + "/missing/", 0), 0u) << result.Err;
  EXPECT_FALSE(FileExists("new.xlsx"));

  if (oldTmp != nullptr) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST_F(ExportTest, OutputFileIsWholeOrUntouched) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1201, 85, 71.5f, 125.0f}})});
  const std::string stored = ReadFile("Scores.Ran");
  WriteFile("out.csv", "earlier export\r\n");
  chmod("out.csv", 0640);

  // The records file itself, under any name, is never written over.
  std::filesystem::create_symlink("Scores.Ran", "link.csv");
  for (const char* name : {"Scores.Ran", "link.csv"}) {
    const CommandResult refused = RunCommandLine({"export", "-o", name});
    EXPECT_EQ(refused.Status, 1) << name;
    EXPECT_EQ(refused.Err, std::string("parlenza: will not write the export over ") + name +
                               ": it is one of the records files\n");
    EXPECT_EQ(ReadFile("Scores.Ran"), stored);
  }

  // A step that fails (a full disk), whichever it is, leaves the earlier
  // export or the whole new one, the mode kept, and no half-written file
  // beside it; only a failure after the new file has the name (the folder's
  // sync) comes with the new one.
  bool writeFailed = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    WriteFile("out.csv", "earlier export\r\n");
    chmod("out.csv", 0640);
    ResetFileSteps();
    FileSteps.FailAt = n;
    FileSteps.FailErrno = ENOSPC;
    const CommandResult full = RunCommandLine({"export", "-o", "out.csv"});
    const bool reached = FileSteps.Count >= n;
    ResetFileSteps();
    const std::string now = ReadFile("out.csv");
    if (full.Status == 0 || full.Err.find("cannot sync the folder of") != std::string::npos) {
      EXPECT_EQ(now.substr(0, 9), "key_name,") << full.Err;
    } else {
      EXPECT_EQ(full.Status, 1);
      // The reading of Scores.Ran and History.db fails too ("Cannot read").
      EXPECT_TRUE(full.Err.rfind("parlenza: cannot ", 0) == 0 || full.Err.rfind("parlenza: Cannot ", 0) == 0)
          << full.Err;
      EXPECT_EQ(now, "earlier export\r\n") << full.Err;
    }
    writeFailed = writeFailed || full.Err == "parlenza: cannot write out.csv: No space left on device\n";
    struct stat st;
    ASSERT_EQ(stat("out.csv", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    }
    if (!reached) break;
  }
  EXPECT_TRUE(writeFailed);

  ASSERT_EQ(RunCommandLine({"export", "-o", "out.csv"}).Status, 0);
  EXPECT_EQ(ReadFile("out.csv").substr(0, 9), "key_name,");
  struct stat st;
  ASSERT_EQ(stat("out.csv", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Through a symbolic link the file it names is written; the link stays.
  std::filesystem::create_symlink("out.csv", "latest.csv");
  WriteFile("out.csv", "earlier export\r\n");
  ASSERT_EQ(RunCommandLine({"export", "-o", "latest.csv"}).Status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("latest.csv"));
  EXPECT_EQ(ReadFile("out.csv").substr(0, 9), "key_name,");
}

// The program's own files are refused by name in any folder, present or
// not, and a file that holds records or a database under another name is
// never written over; nothing is made or changed.
TEST_F(ExportTest, TheProgramsOwnFilesAreRefusedByNameAndByContent) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  const std::string club = ReadFile("Scores.Ran");
  std::filesystem::create_directory("other");
  WriteFile("other/Scores.Ran", club + club);
  struct Case { std::string Name; std::string Refusal; };
  const std::string own = " is the name of one of Parlenza's own files\n";
  const Case cases[] = {
      {"GolfFILT.DAT", "GolfFILT.DAT" + own},
      {"DELETED.pnd", "DELETED.pnd" + own},
      {"Scores.Bak", "Scores.Bak" + own},
      {"DELETED.seq", "DELETED.seq" + own},
      {"History.db-journal", "History.db-journal" + own},
      {"Printer.txt", "Printer.txt" + own},
      {"scores.ran", "Scores.Ran" + own},
      {"other/Scores.Ran", "Scores.Ran" + own},
      {"other/History.db", "History.db" + own},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommandLine({"export", "-o", c.Name});
    EXPECT_EQ(result.Status, 1) << c.Name;
    EXPECT_EQ(result.Err, "parlenza: will not write the export to " + c.Name + ": " + c.Refusal) << c.Name;
    EXPECT_EQ(FileExists(c.Name), c.Name == "other/Scores.Ran") << c.Name;
  }
  EXPECT_EQ(ReadFile("other/Scores.Ran"), club + club);
  const CommandResult history = RunCommandLine({"history", "export", "-o", "GolfFILT.DAT"});
  EXPECT_EQ(history.Status, 1);
  EXPECT_EQ(history.Err, "parlenza: will not write the export to GolfFILT.DAT: GolfFILT.DAT" + own);
  EXPECT_FALSE(FileExists("GolfFILT.DAT"));

  // Another club's records, from a folder started in with -C: the file
  // named is the user's own, in the folder started from.
  std::filesystem::create_directory("club");
  WriteFile("club/Scores.Ran", club);
  const CommandResult fromOther = RunCommandLine({"-C", "club", "export", "-o", "Scores.Ran"});
  EXPECT_EQ(fromOther.Status, 1);
  EXPECT_EQ(fromOther.Err, "parlenza: will not write the export to " + Dir + "/Scores.Ran: Scores.Ran" + own);
  EXPECT_EQ(ReadFile(Dir + "/Scores.Ran"), club);

  // By content, under other names: a copy of the records, a database; an
  // earlier export of a size that is whole records is written over.
  WriteFile("copy.dat", club + club);
  std::string database = std::string("SQLite format 3") + '\0' + std::string(4080, 'x');
  WriteFile("old.db", database);
  std::string earlier = ExportHeader();
  earlier.resize(2 * RecordSize, 'x');
  WriteFile("earlier.csv", earlier);
  const std::pair<std::string, std::string> held[] = {{"copy.dat", "it holds golfer records"},
                                                      {"old.db", "it is an SQLite database"}};
  for (const auto& [name, why] : held) {
    const CommandResult result = RunCommandLine({"export", "-o", name});
    EXPECT_EQ(result.Status, 1) << name;
    EXPECT_EQ(result.Err, "parlenza: will not write the export over " + name + ": " + why + "\n");
  }
  EXPECT_EQ(ReadFile("copy.dat"), club + club);
  EXPECT_EQ(ReadFile("old.db"), database);
  const CommandResult over = RunCommandLine({"export", "-o", "earlier.csv"});
  EXPECT_EQ(over.Status, 0) << over.Err;
  EXPECT_EQ(ReadFile("earlier.csv").substr(0, 14), "key_name,start");
  EXPECT_NE(ReadFile("earlier.csv"), earlier);
}

// A FIFO is written as it is when something reads it, and refused at once
// when nothing does: the export never waits for a reader.
TEST_F(ExportTest, AFifoIsWrittenOnlyWhenItHasAReader) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  ASSERT_EQ(mkfifo("out.fifo", 0600), 0);
  CommandResult result = RunCommandLine({"export", "-o", "out.fifo"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: cannot open out.fifo: the FIFO has no reader\n");

  const int reader = open("out.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  result = RunCommandLine({"export", "-o", "out.fifo"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  char buf[4096];
  const ssize_t got = read(reader, buf, sizeof buf);
  close(reader);
  ASSERT_GT(got, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(got)), RunCommandLine({"export"}).Out);
}

// Wherever an export -o is cut short (killed), the target is the earlier
// file or the whole new one; the most it leaves is its own
// "out.csv.part-PID", once it was cut between naming the new file and the
// rename, and the next export takes that away. Also where the file system
// has no unnamed files (O_TMPFILE fails), whichever step comes first.
TEST_F(ExportTest, AKilledExportLeavesNothingTheNextOneKeeps) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John"), MakeGolfer("ADAMS", "Adams", "Ann")});
  const std::string whole = RunCommandLine({"export"}).Out;
  ASSERT_FALSE(whole.empty());
  std::set<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(".")) expected.insert(entry.path().filename());
  expected.insert("out.csv");

  // A dead process's leftover is removed; a live one's, another name's and
  // other forms are not.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string deadPart = "out.csv.part-" + std::to_string(dead);
  for (const std::string& name : {deadPart, std::string("out.csv.part-1"), std::string("other.csv.part-") +
                                      std::to_string(dead), std::string("out.csv.part-x")}) {
    WriteFile(name, "left");
  }
  WriteFile("out.csv", "earlier\r\n");
  ASSERT_EQ(RunCommandLine({"export", "-o", "out.csv"}).Status, 0);
  EXPECT_FALSE(FileExists(deadPart));
  for (const char* kept : {"out.csv.part-1", "out.csv.part-x"}) EXPECT_TRUE(FileExists(kept)) << kept;
  EXPECT_TRUE(FileExists("other.csv.part-" + std::to_string(dead)));
  std::filesystem::remove("out.csv.part-1");
  std::filesystem::remove("out.csv.part-x");
  std::filesystem::remove("other.csv.part-" + std::to_string(dead));

  bool sawLeftover = false;
  for (const int noUnnamedAt : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    for (int cut = noUnnamedAt + 1;; ++cut) {
      SCOPED_TRACE("EOPNOTSUPP at " + std::to_string(noUnnamedAt) + ", cut at " + std::to_string(cut));
      WriteFile("out.csv", "earlier\r\n");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ResetFileSteps();
        FileSteps.FailAt = noUnnamedAt;
        FileSteps.FailErrno = EOPNOTSUPP;
        FileSteps.CutAt = cut;
        RunCommandLine({"export", "-o", "out.csv"});
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const std::string now = ReadFile("out.csv");
      EXPECT_TRUE(now == "earlier\r\n" || now == whole) << now;
      std::set<std::string> there;
      for (const auto& entry : std::filesystem::directory_iterator(".")) there.insert(entry.path().filename());
      sawLeftover = there.erase("out.csv.part-" + std::to_string(child)) > 0 || sawLeftover;
      EXPECT_EQ(there, expected);
      ASSERT_EQ(RunCommandLine({"export", "-o", "out.csv"}).Status, 0);
      EXPECT_FALSE(FileExists("out.csv.part-" + std::to_string(child)));
      if (WEXITSTATUS(status) == 0) break;   // the export ran to its end
      EXPECT_EQ(WEXITSTATUS(status), FileStepCutStatus);
    }
  }
  EXPECT_TRUE(sawLeftover);
}

TEST_F(ExportTest, StrayBytesAreNamedAndAMissingFileIsAFailure) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  WriteFile("Scores.Ran", ReadFile("Scores.Ran") + std::string(98, 'x'));
  CommandResult result = RunCommandLine({"export"});
  EXPECT_EQ(result.Status, 0);
  // The header and one golfer: the stray bytes add no line. The notice goes to standard error, so
  // the CSV on standard output stays whole, and the status is still 0.
  EXPECT_EQ(CsvLines(result.Out).size(), 2u);
  EXPECT_EQ(result.Err, "parlenza: Scores.Ran ends with 98 bytes that are no whole record; they are not exported\n");

  std::remove("Scores.Ran");
  result = RunCommandLine({"export"});
  // A missing records file is status 1 here, where the check command gives 2.
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: Cannot open Scores.Ran: No such file or directory\n");
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

TEST_F(ExportTest, UsageErrors) {
  struct Case { std::vector<std::string> Args; const char* Message; };
  const char* const TryExport = "Try 'parlenza export --help'.\n";
  const char* const TryParlenza = "Try 'parlenza --help'.\n";
  const Case cases[] = {
      {{"export", "out.csv"}, "parlenza: export takes no file name: 'out.csv' (use -o FILE)\n"},
      {{"export", "-o"}, "parlenza: option -o needs a value\n"},
      {{"export", "--output"}, "parlenza: option --output needs a value\n"},
      {{"export", "--all"}, "parlenza: unknown option --all\n"},
      {{"export", "--xlsx"}, "parlenza: --xlsx needs -o FILE: a workbook is not written to standard output\n"},
      {{"export", "-o", ""}, "parlenza: option -o needs a file name\n"},
      {{"frobnicate"}, "parlenza: unknown command 'frobnicate'\n"},
      {{"--frob"}, "parlenza: unknown option --frob\n"},
      {{"-C"}, "parlenza: option -C needs a value\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommandLine(c.Args);
    EXPECT_EQ(result.Status, 2) << c.Message;
    EXPECT_EQ(result.Err, std::string(c.Message) + (c.Args[0] == "export" ? TryExport : TryParlenza));
    EXPECT_EQ(result.Out, "");
  }
}

}  // namespace
