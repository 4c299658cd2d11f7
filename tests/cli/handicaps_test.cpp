#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "harness.h"
#include "run_command.h"

namespace {

// In file order SMITH, ADAMS, BRAVO; listed ADAMS, BRAVO, SMITH.
// SMITH: the handicap's worked example, stored 14.591997 (416978D2); its
// differentials in tenths (exact arithmetic, by hand) are 185 170 200 167
// 152, so five scores give the lowest, 15.2.
// ADAMS: two scores, no index.
// BRAVO: three scores at 72/113 give -2.0 -1.0 3.0: -2.0 - 2.0 = -4.0.
std::vector<GolferRecord> Golfers() {
  return {MakeGolfer("SMITH", "Smith", "John",
                     {{1, 92, 71.5f, 125.0f}, {2, 88, 70.2f, 118.0f}, {3, 95, 72.0f, 130.0f},
                      {4, 90, 71.5f, 125.0f}, {5, 85, 69.8f, 113.0f}},
                     std::bit_cast<float>(uint32_t{0x416978D2})),
          MakeGolfer("ADAMS", "Adams", "Peter", {{1, 80, 72.0f, 113.0f}, {2, 85, 71.0f, 120.0f}}),
          // "Zo\x89" is Zoë in code page 437.
          MakeGolfer("BRAVO", "O\"Neil, Jr", "Zo\x89",
                     {{1, 70, 72.0f, 113.0f}, {2, 71, 72.0f, 113.0f}, {3, 75, 72.0f, 113.0f}}, -2.5f)};
}

class HandicapsTest : public ProgramTest {};

TEST_F(HandicapsTest, OneLinePerGolferInKeyNameOrder) {
  WriteScoresFile(Golfers());
  const CommandResult r = RunCommandLine({"handicaps"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  // key name 20, two blanks, last name 15, blank, first name 10, count in 7,
  // two blanks, "##.#", two blanks, the index in 5 ("-" for none), two
  // blanks, the Low Handicap Index in 5 (none below twenty scores).
  EXPECT_EQ(r.Out,
            "ADAMS                 Adams           Peter           2   0.0      -      -\n"
            "BRAVO                 O\"Neil, Jr      Zo\xC3\xAB             3  -2.5   -4.0      -\n"
            "SMITH                 Smith           John            5  14.6   15.2      -\n");
}

TEST_F(HandicapsTest, Csv) {
  std::vector<GolferRecord> golfers = Golfers();
  golfers.push_back(MakeGolfer("ZULU", "Line\nBreak", "", {}, std::numeric_limits<float>::quiet_NaN()));
  golfers.push_back(MakeGolfer("YANK", "", "", {}, -std::numeric_limits<float>::infinity()));
  SetTotalScores(golfers.back(), 27);
  WriteScoresFile(golfers);
  const CommandResult r = RunCommandLine({"handicaps", "--csv"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "key_name,last_name,first_name,scores,handicap,whs_index,low_index,adjustment\r\n"
            "ADAMS,Adams,Peter,2,0,,,\r\n"
            "BRAVO,\"O\"\"Neil, Jr\",Zo\xC3\xAB,3,-2.5,-4.0,,\r\n"
            "SMITH,Smith,John,5,14.591997,15.2,,\r\n"
            "YANK,,,27,-inf,,,\r\n"
            // A line feed in a record is a byte like any other: its glyph.
            "ZULU,Line\xE2\x97\x99" "Break,,0,nan,,,\r\n");
}

TEST_F(HandicapsTest, ErrorsAndUsage) {
  CommandResult r = RunCommandLine({"handicaps"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "parlenza: Cannot open Scores.Ran: No such file or directory\n");
  EXPECT_FALSE(FileExists("Scores.Ran"));

  WriteScoresFile(Golfers());
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"handicaps", "--cvs"}, "unknown option --cvs"},
      {{"handicaps", "--csv=yes"}, "option --csv takes no value"},
      {{"handicaps", "list"}, "handicaps takes no arguments: 'list'"}};
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(reason);
    r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, std::string("parlenza: ") + reason + "\nTry 'parlenza handicaps --help'.\n");
  }
  r = RunCommandLine({"handicaps", "--on", "2024-02-30"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err.rfind("parlenza: --on takes a date as YYYY-MM-DD: '2024-02-30'", 0), 0u) << r.Err;
}

// The index in effect on a day is worked out from the scores played before
// it. The slots are dated back from 2024-06-15: 12 June 18.0, 10 June 13.0,
// 1 June 16.0, 20 May 8.0 (at 72 and 113 the differential is the score less
// 72).
TEST_F(HandicapsTest, IndexInEffectOnADay) {
  HeadlessSetClock(2024, 6, 15, 10, 0, 0);
  WriteScoresFile({MakeGolfer("DATED", "Dated", "Dan",
                              {{612, 90, 72.0f, 113.0f}, {610, 85, 72.0f, 113.0f}, {601, 88, 72.0f, 113.0f},
                               {520, 80, 72.0f, 113.0f}})});
  struct Case {
    const char* On;
    const char* Index;   // the CSV's whs_index
  };
  const Case cases[] = {
      {"2024-06-10", ""},      // two scores before it
      {"2024-06-11", "6.0"},   // three: 8.0 less 2.0
      {"2024-06-12", "6.0"},   // the day's own score is not yet in
      {"2024-06-13", "7.0"},   // four: 8.0 less 1.0
      {"", "7.0"},             // after every score held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.On);
    std::vector<std::string> args = {"handicaps", "--csv"};
    if (*c.On != '\0') args.insert(args.end(), {"--on", c.On});
    const CommandResult r = RunCommandLine(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(r.Out.find("\r\n") + 2), std::string("DATED,Dated,Dan,4,0,") + c.Index + ",,\r\n");
  }
}

}  // namespace
