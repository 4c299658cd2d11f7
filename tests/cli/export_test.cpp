#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "handicap/handicap.h"
#include "harness.h"
#include "run_command.h"
#include "files/steps.h"

namespace {

std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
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
  SetTotalScores(record, count);
  return record;
}

// Golfers with 20 scores each, in key-name order as a purge leaves the file,
// with the texts a CSV must take care of.
std::vector<GolferRecord> ClubFixture(int count) {
  std::vector<GolferRecord> golfers;
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char* const lasts[] = {"Smith, Jr", "O\"Brien", "Jos\x82", "Bell\x07", "M\xFCller", "Lee\x01\x0A",
                               "\x00Nul", "Ng  Tran", "  Leading", "Plain"};
  for (int i = 0; i < count; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "G%05d", i);
    std::string last = lasts[i % 10];
    if (i % 10 == 6) last = std::string("\0Nul", 4);
    std::vector<FixtureScore> scores;
    for (int k = 1; k <= SlotCount; ++k) {
      const int16_t date = static_cast<int16_t>(next(32767));
      const int16_t score = static_cast<int16_t>(60 + next(60));
      const float rating = static_cast<float>(650 + next(120)) / 10.0f;
      // Every 37th slot has no course data.
      const float slope = (i * SlotCount + k) % 37 == 0 ? 0.0f : static_cast<float>(55 + next(100)) + 0.5f * (k % 2);
      scores.push_back({date, score, rating, slope});
    }
    GolferRecord record = MakeGolfer(key, last, i % 3 == 0 ? "\x82mile" : "Ann, Jo", scores, 0.0f,
                                     i % 7 == 0 ? '*' : ' ', i % 5 == 0 ? "23/12/26" : "");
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

TEST_F(ExportTest, NanAndInfinitiesAreWrittenAndReadBack) {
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
  ASSERT_EQ(result.Status, 0) << result.Err;
  const std::vector<GolferRecord> back = ReadScoresFile();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(std::isnan(back[0].Slot[1].CourseRating));
  EXPECT_EQ(back[0].Slot[1].SlopeRating, inf);
  EXPECT_EQ(back[0].Slot[2].CourseRating, -inf);
}

// Export, then import into an empty folder: the same file byte for byte.
TEST_F(ExportTest, RoundTripOfThreeHundredGolfersIsByteForByte) {
  const std::vector<GolferRecord> golfers = ClubFixture(300);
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
  EXPECT_NE(csv.find("Jos\u00e9,"), std::string::npos);
  EXPECT_NE(csv.find("Bell\u2022,"), std::string::npos);
  EXPECT_NE(csv.find("Lee\u263a\u25d9,"), std::string::npos);
  EXPECT_NE(csv.find("\u2400Nul,"), std::string::npos);

  std::filesystem::create_directory("empty");
  result = RunCommandLine({"-C", "empty", "import", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Added 300 golfers to Scores.Ran.\n");
  EXPECT_TRUE(ReadFile(Dir + "/empty/Scores.Ran") == original);
}

// A club large enough to be exported and imported in pieces comes back the
// same, in order.
TEST_F(ExportTest, RoundTripOfALargeClubIsByteForByte) {
  WriteScoresFile(ClubFixture(7000));
  const std::string original = ReadFile("Scores.Ran");
  ASSERT_EQ(RunCommandLine({"export", "-o", "club.csv"}).Status, 0);
  EXPECT_GT(ReadFile("club.csv").size(), std::size_t{2} << 20);
  std::filesystem::create_directory("empty");
  const CommandResult result = RunCommandLine({"-C", "empty", "import", "club.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_TRUE(ReadFile(Dir + "/empty/Scores.Ran") == original);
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

  // A write that fails (a full disk) leaves the earlier export and no
  // half-written file beside it.
  FailStepOf(FileStepKind::Write, "out.csv.part-*", ENOSPC);
  const CommandResult full = RunCommandLine({"export", "-o", "out.csv"});
  ResetFileSteps();
  EXPECT_EQ(full.Status, 1);
  EXPECT_EQ(full.Err, "parlenza: cannot write out.csv: No space left on device\n");
  EXPECT_EQ(ReadFile("out.csv"), "earlier export\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
  }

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

TEST_F(ExportTest, StrayBytesAreNamedAndAMissingFileIsAFailure) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  WriteFile("Scores.Ran", ReadFile("Scores.Ran") + std::string(98, 'x'));
  CommandResult result = RunCommandLine({"export"});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(CsvLines(result.Out).size(), 2u);
  EXPECT_EQ(result.Err, "parlenza: Scores.Ran ends with 98 bytes that are no whole record; they are not exported\n");

  std::remove("Scores.Ran");
  result = RunCommandLine({"export"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: Cannot open Scores.Ran: No such file or directory\n");
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

TEST_F(ExportTest, UsageErrors) {
  struct Case { std::vector<std::string> Args; const char* Message; };
  const Case cases[] = {
      {{"export", "out.csv"}, "parlenza: export takes no file name: 'out.csv' (use -o FILE)\n"},
      {{"export", "-o"}, "parlenza: option -o needs a value\n"},
      {{"export", "--output"}, "parlenza: option --output needs a value\n"},
      {{"export", "--all"}, "parlenza: unknown option --all\n"},
      {{"frobnicate"}, "parlenza: unknown command 'frobnicate'\n"},
      {{"--frob"}, "parlenza: unknown option --frob\n"},
      {{"-C"}, "parlenza: option -C needs a value\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommandLine(c.Args);
    EXPECT_EQ(result.Status, 2) << c.Message;
    EXPECT_EQ(result.Err.substr(0, result.Err.find('\n') + 1), c.Message);
    EXPECT_NE(result.Err.find("Usage: parlenza"), std::string::npos) << c.Message;
    EXPECT_EQ(result.Out, "");
  }
}

}  // namespace
