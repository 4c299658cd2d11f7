// `parlenza playing`: the index, course handicap and playing handicap of
// each golfer from one of the club's tee sets.
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "harness.h"
#include "run_command.h"

namespace {

// At slope 113 a differential is the score less the rating; three scores
// give the lowest less 2.0. In file order, not key-name order:
// ADAMS 100 at 70.3: 29.7 - 2.0 = 27.7; BROWN 80 at 70.1: 9.9 - 2.0 = 7.9;
// CLARK no scores, no index; DAVIS 71 at 70.2: 0.8 - 2.0 = -1.2 (a plus
// index); EVANS 82 at 70.5: 11.5 - 2.0 = 9.5.
std::vector<GolferRecord> Club() {
  auto three = [](int16_t score, float rating) {
    return std::vector<FixtureScore>{{103, score, rating, 113.0f}, {102, score, rating, 113.0f},
                                     {101, score, rating, 113.0f}};
  };
  return {MakeGolfer("EVANS", "Evans", "Eve", three(82, 70.5f)), MakeGolfer("BROWN", "Brown", "Bob", three(80, 70.1f)),
          MakeGolfer("ADAMS", "Adams", "Ann", three(100, 70.3f)), MakeGolfer("CLARK", "Clark", "Cy"),
          MakeGolfer("DAVIS", "Davis", "Dee", three(71, 70.2f))};
}

const char* const ClubTees =
    "course,tee,gender,par,rating,slope\r\n"
    "Old Course,White,M,72,71.1,129\r\n"
    "Old Course,White,F,72,74.0,133\r\n"
    "Old Course,Yellow,M,72,72.0,113\r\n"
    "Old Course,Blue,M,72,73.0,130\r\n"
    "New Course,White,M,70,69.0,120\r\n";

const char* const CsvHeader = "key_name,last_name,first_name,index,course_handicap,playing_handicap\r\n";

class PlayingTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    HeadlessSetClock(2027, 1, 10, 9, 0, 0);
    WriteScoresFile(Club());
    WriteFile("tees.csv", ClubTees);
    const CommandResult r = RunCommandLine({"tees", "import", "tees.csv"});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  static CommandResult Playing(std::vector<std::string> args) {
    args.insert(args.begin(), "playing");
    return RunCommandLine(args);
  }
};

// A line of the table: the names from columns 1, 23 and 39, the index and
// the two handicaps ending at columns 55, 63 and 72.
std::string Line(const std::string& key, const std::string& last, const std::string& first, const std::string& index,
                 const std::string& course, const std::string& playing) {
  auto ending = [](int column, const std::string& text) {
    return std::pair<int, std::string>{column - static_cast<int>(text.size()) + 1, text};
  };
  return At({{1, key}, {23, last}, {39, first}, ending(55, index), ending(63, course), ending(72, playing)}) + "\n";
}

// The worked cases on the Old Course's white tee (par 72, 71.1, 129) at 85%:
//   27.7 x 129 / 113 = 31.6221..., - 0.9 = 30.7221... -> 31; x 0.85 = 26.1138... -> 26
//   7.9 x 129 / 113 = 9.0185..., - 0.9 = 8.1185... -> 8; x 0.85 = 6.9008... -> 7
//   -1.2 x 129 / 113 = -1.3699..., - 0.9 = -2.2699... -> -2, +2; x 0.85 = -1.9294... -> +2
//   9.5 x 129 / 113 = 10.8451..., - 0.9 = 9.9451... -> 10; x 0.85 = 8.4533... -> 8
TEST_F(PlayingTest, WorkedCasesThroughTheCommand) {
  const CommandResult r = Playing({"--tee", "White", "--course", "Old Course", "--allowance", "85", "--csv"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, std::string(CsvHeader) +
                       "ADAMS,Adams,Ann,27.7,31,26\r\n"
                       "BROWN,Brown,Bob,7.9,8,7\r\n"
                       "CLARK,Clark,Cy,,,\r\n"
                       "DAVIS,Davis,Dee,-1.2,+2,+2\r\n"
                       "EVANS,Evans,Eve,9.5,10,8\r\n");
  // "85%" is the same allowance.
  EXPECT_EQ(Playing({"--tee", "White", "--course", "Old Course", "--allowance", "85%", "--csv"}).Out, r.Out);
}

// The yellow tee (par 72, 72.0, 113) at the default 95%, as a table:
//   27.7 -> 28; x 0.95 = 26.315 -> 26
//   7.9 -> 8; x 0.95 = 7.505 -> 8
//   -1.2 -> -1, +1; x 0.95 = -1.14 -> +1
//   9.5 -> 10; x 0.95 = 9.025 -> 9, where the rounded 10 x 0.95 would give 10
TEST_F(PlayingTest, TableAtTheDefaultAllowance) {
  const CommandResult r = Playing({"--tee", "Yellow"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Old Course, Yellow (M): par 72, rating 72.0, slope 113; allowance 95%; index after every score held\n" +
                At({{1, "KEY NAME"}, {23, "LAST NAME"}, {39, "FIRST NAME"}, {51, "INDEX"}, {58, "COURSE"},
                    {66, "PLAYING"}}) +
                "\n" + Line("ADAMS", "Adams", "Ann", "27.7", "28", "26") + Line("BROWN", "Brown", "Bob", "7.9", "8", "8") +
                Line("CLARK", "Clark", "Cy", "-", "-", "-") + Line("DAVIS", "Davis", "Dee", "-1.2", "+1", "+1") +
                Line("EVANS", "Evans", "Eve", "9.5", "10", "9"));
}

// The plus index on the blue tee (par 72, 73.0, 130): -1.2 x 130 / 113 =
// -1.3805..., + 1.0 = -0.3805... -> 0; the allowance on the unrounded value,
// x 0.95 = -0.3615... -> 0.
TEST_F(PlayingTest, APlusIndexThatPlaysOffScratch) {
  const CommandResult r = Playing({"--tee", "blue", "--csv", "DAVIS"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, std::string(CsvHeader) + "DAVIS,Davis,Dee,-1.2,0,0\r\n");
}

// The tee set by its name, its course when the name is on two, and the
// gender; names in either case. ADAMS (27.7) where one is found:
//   New Course white (70, 69.0, 120): 27.7 x 120 / 113 = 29.4159..., - 1.0 =
//     28.4159... -> 28; x 0.95 = 26.9951... -> 27
//   Old Course white for women (72, 74.0, 133): 27.7 x 133 / 113 = 32.6026...,
//     + 2.0 = 34.6026... -> 35; x 0.95 = 32.8725... -> 33
TEST_F(PlayingTest, ChoosingTheTeeSet) {
  struct Case {
    std::vector<std::string> Args;
    const char* Adams;  // ADAMS's line, or the message
  };
  const Case cases[] = {
      {{"--tee", "white", "--course", "NEW COURSE"}, "ADAMS,Adams,Ann,27.7,28,27\r\n"},
      {{"--tee", "White", "--course", "Old Course", "--gender", "f"}, "ADAMS,Adams,Ann,27.7,35,33\r\n"},
      {{"--tee", "YELLOW", "--course", "old course", "--gender", "M"}, "ADAMS,Adams,Ann,27.7,28,26\r\n"},
      {{"--tee", "White"},
       "parlenza: the tee 'White' is on more than one course (Old Course, New Course): name one with --course\n"},
      {{"--tee", "Yellow", "--gender", "F"}, "parlenza: the Yellow tee of Old Course has no tee set for gender F\n"},
      {{"--tee", "Red"}, "parlenza: no tee 'Red' in History.db (parlenza tees lists them)\n"},
      {{"--tee", "Yellow", "--course", "New Course"}, "parlenza: no tee 'Yellow' on the course 'New Course'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.Args;
    args.push_back("--csv");
    args.push_back("adams");
    SCOPED_TRACE(args[1] + " " + (args.size() > 4 ? args[3] : ""));
    const CommandResult r = Playing(args);
    const std::string expected = c.Adams;
    if (expected.rfind("parlenza: ", 0) == 0) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Out, "");
      EXPECT_EQ(r.Err, expected);
    } else {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Out, CsvHeader + expected);
    }
  }
}

TEST_F(PlayingTest, GolfersNamed) {
  // In the order named, in any case, trailing blanks ignored.
  CommandResult r = Playing({"--tee", "Yellow", "--csv", "evans  ", "Adams", "DAVIS"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, std::string(CsvHeader) +
                       "EVANS,Evans,Eve,9.5,10,9\r\n"
                       "ADAMS,Adams,Ann,27.7,28,26\r\n"
                       "DAVIS,Davis,Dee,-1.2,+1,+1\r\n");
  // Any key that is no golfer's: each named, nothing listed.
  r = Playing({"--tee", "Yellow", "--csv", "adams", "nobody", "zz top", "ADAMSADAMSADAMSADAMSX"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err,
            "parlenza: no golfer NOBODY in Scores.Ran\n"
            "parlenza: no golfer ZZ TOP in Scores.Ran\n"
            "parlenza: no golfer ADAMSADAMSADAMSADAMSX in Scores.Ran\n");
}

TEST_F(PlayingTest, UsageErrors) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "playing needs the tee: --tee TEE"},
      {{"ADAMS"}, "playing needs the tee: --tee TEE"},
      {{"--tee"}, "option --tee needs a value"},
      {{"--tee", "Yellow", "--allowance", "0"}, "--allowance takes a whole percent from 1 to 100: '0'"},
      {{"--tee", "Yellow", "--allowance", "101"}, "--allowance takes a whole percent from 1 to 100: '101'"},
      {{"--tee", "Yellow", "--allowance", "85.5"}, "--allowance takes a whole percent from 1 to 100: '85.5'"},
      {{"--tee", "Yellow", "--allowance", "%"}, "--allowance takes a whole percent from 1 to 100: '%'"},
      {{"--tee", "Yellow", "--allowance", ""}, "--allowance takes a whole percent from 1 to 100: ''"},
      {{"--tee", "Yellow", "--gender", "X"}, "--gender takes M or F: 'X'"},
      {{"--tee", "Yellow", "--on", "2024-02-30"}, "--on takes a date as YYYY-MM-DD: '2024-02-30'"},
      {{"--tee", "Yellow", "--csv=yes"}, "option --csv takes no value"},
      {{"--tees", "Yellow"}, "unknown option --tees"},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    const CommandResult r = Playing(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("parlenza: ") + reason + "\nTry 'parlenza playing --help'.\n");
  }
}

class PlayingWithoutTeesTest : public ProgramTest {};

TEST_F(PlayingWithoutTeesTest, NoTeeSetsHeld) {
  WriteScoresFile(Club());
  const CommandResult r = RunCommandLine({"playing", "--tee", "Yellow"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "parlenza: no tee sets in History.db: parlenza tees import FILE brings them in\n");
  EXPECT_FALSE(FileExists("History.db"));
}

// The index in effect on a day, as `handicaps --on` gives it: the slots are
// dated back from 2024-06-15 (12 June 18.0, 10 June 13.0, 1 June 16.0, 20
// May 8.0 at 72 and 113), so the index is none before 11 June, 6.0 (8.0 less
// 2.0) from 11 to 12 June, and 7.0 (8.0 less 1.0) after. On the yellow tee
// at 100% each is its own course and playing handicap.
TEST_F(PlayingWithoutTeesTest, IndexInEffectOnADay) {
  HeadlessSetClock(2024, 6, 15, 10, 0, 0);
  WriteScoresFile({MakeGolfer("DATED", "Dated", "Dan",
                              {{612, 90, 72.0f, 113.0f}, {610, 85, 72.0f, 113.0f}, {601, 88, 72.0f, 113.0f},
                               {520, 80, 72.0f, 113.0f}})});
  WriteFile("tees.csv", ClubTees);
  ASSERT_EQ(RunCommandLine({"tees", "import", "tees.csv"}).Status, 0);
  struct Case {
    const char* On;
    const char* Row;
  };
  const Case cases[] = {
      {"2024-06-10", "DATED,Dated,Dan,,,\r\n"},
      {"2024-06-11", "DATED,Dated,Dan,6.0,6,6\r\n"},
      {"2024-06-13", "DATED,Dated,Dan,7.0,7,7\r\n"},
      {"", "DATED,Dated,Dan,7.0,7,7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.On);
    std::vector<std::string> args = {"playing", "--tee", "Yellow", "--allowance", "100", "--csv"};
    if (*c.On != '\0') args.insert(args.end(), {"--on", c.On});
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, CsvHeader + std::string(c.Row));
  }
  const CommandResult r = RunCommandLine({"playing", "--tee", "Yellow", "--on", "2024-06-11"});
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')),
            "Old Course, Yellow (M): par 72, rating 72.0, slope 113; allowance 95%; index in effect on 2024-06-11");
}

}  // namespace
