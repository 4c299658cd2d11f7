/*
 * Runs the check command on records files built to order and compares its exit status, output and
 * error text with exact expectations. Golfers are built in memory, damaged where a test wants a
 * fault, written to "Scores.Ran" and then checked through the command line. Status 0 stands for no
 * problems, 1 for problems found, and 2 for a file that cannot be read or a command line that is
 * refused. The tests share one set of three good golfers, so what a test reports comes from its
 * own changes.
 */
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "run_command.h"

namespace {

// The worked example of the handicap: five scores give 14.591997 (bits
// 416978D2), worked by hand.
const std::vector<FixtureScore> FiveScores = {
    {1, 92, 71.5f, 125.0f}, {2, 88, 70.2f, 118.0f}, {3, 95, 72.0f, 130.0f},
    {4, 90, 71.5f, 125.0f}, {5, 85, 69.8f, 113.0f}};
// Built from its bits so that the stored handicap is the exact float expected, with no decimal
// rounding in between. As arithmetic it agrees with 0.96 * 15.2 = 14.592, where 15.2 is the last
// score's (85 - 69.8) * 113 / 113.
const float FiveScoresHandicap = std::bit_cast<float>(uint32_t{0x416978D2});
// Fewer than five scores form no handicap: 0.
const std::vector<FixtureScore> TwoScores = {{1, 80, 72.0f, 113.0f}, {2, 85, 71.0f, 120.0f}};

// A clean file: record 2 and 3 marked, listed in key-name order.
std::vector<GolferRecord> CleanGolfers() {
  // The position in the vector fixes the record number: golfers[0] is record 1, JONES, and
  // golfers[2] is record 3, ADAMS. Every handicap has to agree with its scores, or each test built
  // on this set would report an extra problem.
  return {MakeGolfer("JONES", "Jones", "Mary", FiveScores, FiveScoresHandicap),
          MakeGolfer("BROWN", "Brown", "Ann", TwoScores, 0.0f, '*'),
          MakeGolfer("ADAMS", "Adams", "Peter", {}, 0.0f, '*')};
}

class CheckTest : public ProgramTest {};

TEST_F(CheckTest, ACleanFileIsReportedAndLeftAlone) {
  WriteScoresFile(CleanGolfers());
  const std::string before = ReadFile("Scores.Ran");
  const CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "3 golfers, 2 marked for the next purge\n"
            "  marked: record 3 \"ADAMS\"\n"
            "  marked: record 2 \"BROWN\"\n"
            "No problems found.\n");
  EXPECT_EQ(r.Err, "");
  // Compared byte for byte: a check reads the file and must not rewrite it, even with the same
  // golfers.
  EXPECT_EQ(ReadFile("Scores.Ran"), before);
}

// A file of no bytes is a valid club of 0 golfers with status 0, unlike a missing file, which
// gives status 2.
TEST_F(CheckTest, AnEmptyFileIsClean) {
  WriteScoresFile({});
  const CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "0 golfers, 0 marked for the next purge\nNo problems found.\n");
}

// Damage edits the golfers in memory before they are written, Line is the full report line
// expected without its line breaks, and Name labels a failure.
struct ProblemCase {
  const char* Name;
  std::function<void(std::vector<GolferRecord>&)> Damage;
  const char* Line;
};

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Each damages the clean file once; the report must hold the line and count
// one problem.
const ProblemCase ProblemCases[] = {
    {"lower case", [](auto& g) { SetField(g[1].KeyName, "Brown"); },
     "record 2 \"Brown\": the key name holds lower case, which cannot be typed"},
    {"a control byte", [](auto& g) { SetField(g[1].KeyName, std::string("BR\x01WN")); },
     "record 2 \"BR\xE2\x98\xBAWN\": the key name holds control bytes, which cannot be typed"},
    // DEL is a control byte too; its glyph is the house, U+2302.
    {"a DEL byte", [](auto& g) { SetField(g[1].KeyName, std::string("BR\x7FWN")); },
     "record 2 \"BR\xE2\x8C\x82WN\": the key name holds control bytes, which cannot be typed"},
    {"an empty key name", [](auto& g) { SetField(g[1].KeyName, ""); },
     "record 2 \"\": the key name is empty"},
    {"a duplicate, trailing blanks aside", [](auto& g) { SetField(g[2].KeyName, "JONES"); },
     "record 3 \"JONES\": the key name is also record 1's"},
    // Beyond the count, so the handicap is not touched: every slot is read.
    {"a NaN course rating", [](auto& g) { g[1].Slot[7].CourseRating = NaN; },
     "record 2 \"BROWN\": the course rating of score 7 is NaN"},
    {"an infinite slope", [](auto& g) { g[2].Slot[20].SlopeRating = -Inf; },
     "record 3 \"ADAMS\": the slope rating of score 20 is infinite"},
    {"a count that is not whole", [](auto& g) { SetField(g[1].TotalScores, "1.5"); },
     "record 2 \"BROWN\": total_scores \"1.5\" is not a whole number"},
    {"a count of no number", [](auto& g) { SetField(g[2].TotalScores, ""); },
     "record 3 \"ADAMS\": total_scores \"\" is not a whole number"},
    {"a negative count", [](auto& g) { SetField(g[2].TotalScores, "-3"); },
     "record 3 \"ADAMS\": total_scores \"-3\" is out of the range 0 to 999"},
    {"a handicap not computed from the scores", [](auto& g) { g[0].Handicap = 14.5f; },
     "record 1 \"JONES\": the handicap 14.5 is not the 14.591997 its scores give"},
    {"a NaN handicap", [](auto& g) { g[1].Handicap = NaN; },
     "record 2 \"BROWN\": the handicap nan is not the 0 its scores give"},
    // A slope far below any course's makes the program's own handicap
    // infinite: stored as computed, but still no handicap.
    {"an infinite handicap as computed",
     [](auto& g) {
       // It takes five scores, since fewer would give 0. Dividing even 130 (200 - 70) by 1e-40
       // gives about 1.3e42, past the largest float of about 3.4e38. Inf is stored as well, so
       // stored and computed handicaps agree and only the infinity is reported.
       g[2] = MakeGolfer("ADAMS", "Adams", "Peter", std::vector<FixtureScore>(5, {1, 200, 70.0f, 1e-40f}),
                         Inf);
     },
     "record 3 \"ADAMS\": the handicap is infinite"},
};

TEST_F(CheckTest, EachProblemOnALineOfItsOwn) {
  for (const ProblemCase& c : ProblemCases) {
    SCOPED_TRACE(c.Name);
    // A fresh set for each case, so that damage does not add up from one to the next.
    std::vector<GolferRecord> golfers = CleanGolfers();
    c.Damage(golfers);
    WriteScoresFile(golfers);
    const CommandResult r = RunCommandLine({"check"});
    EXPECT_EQ(r.Status, 1);
    // The line breaks on both sides make this match a whole line, not part of a longer one. The
    // summary line comes first, so there is a break before every problem.
    EXPECT_NE(r.Out.find(std::string("\n") + c.Line + "\n"), std::string::npos) << r.Out;
    // The total shows that the damage set off no second report.
    EXPECT_NE(r.Out.find("\n1 problem found.\n"), std::string::npos) << r.Out;
  }
}

// A count anywhere in its field, with a sign or leading zeros, reads as the
// same whole number: no problem.
TEST_F(CheckTest, WholeCountsInAnyPlacement) {
  for (const char* count : {" 2 ", "2  ", "  2", "+2", "002", "-0"}) {
    SCOPED_TRACE(count);
    std::vector<GolferRecord> golfers = CleanGolfers();
    // Record 2 suits all these counts: it has two scores, and its handicap is 0 whether the count
    // reads as 2 or, for "-0", as 0.
    SetField(golfers[1].TotalScores, count);
    WriteScoresFile(golfers);
    const CommandResult r = RunCommandLine({"check"});
    EXPECT_EQ(r.Status, 0) << r.Out;
  }
}

TEST_F(CheckTest, StrayBytesNameTheLastRecord) {
  WriteScoresFile(CleanGolfers());
  // The file becomes 3 * 301 + 7 = 910 bytes: three whole records and a remainder of 7.
  WriteFile("Scores.Ran", ReadFile("Scores.Ran") + "abcdefg");
  CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("\nScores.Ran: 7 stray bytes after the last whole record, record 3 \"ADAMS\"\n"
                       "1 problem found.\n"),
            std::string::npos)
      << r.Out;

  // One byte is less than a record, so there is no last record to name and the message takes its
  // other form.
  WriteFile("Scores.Ran", "x");
  r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "0 golfers, 0 marked for the next purge\n"
                   "Scores.Ran: 1 stray byte before any whole record\n"
                   "1 problem found.\n");
}

// Record 1 has two faults and gets a line for each, so the total counts problems, not records.
// Marked golfers with the same key name are listed by record number, 2 before 3.
TEST_F(CheckTest, SeveralProblemsAreAllCounted) {
  std::vector<GolferRecord> golfers = CleanGolfers();
  SetField(golfers[0].KeyName, "jones");
  golfers[0].Handicap = 1.0f;
  SetField(golfers[2].KeyName, "BROWN");
  WriteScoresFile(golfers);
  const CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out,
            "3 golfers, 2 marked for the next purge\n"
            "  marked: record 2 \"BROWN\"\n"
            "  marked: record 3 \"BROWN\"\n"
            "record 1 \"jones\": the key name holds lower case, which cannot be typed\n"
            "record 1 \"jones\": the handicap 1 is not the 14.591997 its scores give\n"
            "record 3 \"BROWN\": the key name is also record 2's\n"
            "3 problems found.\n");
}

// A club checked in parts side by side: the problems still come in record
// order, a key name's first record found across the parts.
TEST_F(CheckTest, ALargeClubsProblemsComeInRecordOrder) {
  std::vector<GolferRecord> golfers;
  for (int n = 1; n <= 9000; ++n) golfers.push_back(MakeGolfer("G" + std::to_string(n), "Last", "First"));
  // The faults sit in the first, middle and last records, 1, 4500 and 9000, and the repeated name
  // "G2" has its first holder almost the whole file away.
  golfers[0].Slot[3].SlopeRating = std::numeric_limits<float>::infinity();
  SetField(golfers[8999].KeyName, "G2");
  SetTotalScores(golfers[8999], 0);
  golfers[4499].Slot[1].CourseRating = std::numeric_limits<float>::quiet_NaN();
  // With a count of 0 the NaN in slot 1 stays out of the handicap, which would otherwise be a
  // second problem for this record.
  SetTotalScores(golfers[4499], 0);
  WriteScoresFile(golfers);
  const CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out,
            "9000 golfers, 0 marked for the next purge\n"
            "record 1 \"G1\": the slope rating of score 3 is infinite\n"
            "record 4500 \"G4500\": the course rating of score 1 is NaN\n"
            "record 9000 \"G2\": the key name is also record 2's\n"
            "3 problems found.\n");
}

TEST_F(CheckTest, AFileThatCannotBeReadIsStatusTwoAndNothingIsCreated) {
  CommandResult r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "parlenza: Cannot open Scores.Ran: No such file or directory\n");
  // Claiming the file creates it when missing; a check must not.
  EXPECT_FALSE(FileExists("Scores.Ran"));

  // A directory at the name exists but holds no records, so the reason differs from that for a
  // missing file. The rest of the test depends on it, hence the ASSERT.
  ASSERT_EQ(mkdir("Scores.Ran", 0755), 0);
  r = RunCommandLine({"check"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err, "parlenza: Cannot read Scores.Ran: not a regular file\n");
}

TEST_F(CheckTest, UsageErrors) {
  // With a good file in place, status 2 can only come from the arguments.
  WriteScoresFile(CleanGolfers());
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"check", "--fix"}, "unknown option --fix"},
      {{"check", "-x"}, "unknown option -x"},
      {{"check", "extra"}, "check takes no arguments: 'extra'"}};
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("parlenza: ") + reason + "\nTry 'parlenza check --help'.\n");
  }
}

}  // namespace
