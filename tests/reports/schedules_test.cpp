// The tee-off schedules: the options screen, the printed sheet, and the time
// and tee of every foursome in the three schedules.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "reports/reports.h"

namespace {

const std::string Eq77(77, '=');
const std::string Eq22(22, '=');
const std::string TimePrompt =
    " Enter Starting Time (For example, 0800 or 1300). Do not use AM or PM ? ";
const std::string TeePrompt = " Starting Tee. If all starts on are on first tee, enter a CR.? ";
const std::string FirstPlayerPrompt = " First player in foursome. Enter ZZ to halt entry: ? ";

// 'F' first tee, 'T' first and tenth tee, 'S' shotgun.
void StartSchedule(char kind) {
  if (kind == 'F') FirstTeeSchedule();
  if (kind == 'T') FirstAndTenthTeeSchedule();
  if (kind == 'S') ShotgunSchedule();
}

std::string PlayerName(int foursome, int player) {
  return "P" + std::to_string(foursome + 1) + std::string(1, static_cast<char>('a' + player));
}

// Types a whole run: the date and location of every page, the start time,
// the tee (first-tee schedule only; "" answers give tee 1), `count`
// foursomes with generated names, then ZZ.
void TypeSchedule(char kind, const std::string& start, int count,
                  const std::vector<std::string>& tees = {}) {
  HeadlessType("06-15-24\rPine Hill\r");
  int onPage = 0;
  int page = 1;
  for (int k = 0; k <= count; ++k) {
    if (k == 0) HeadlessType(start + "\r");
    if (kind == 'F') {
      HeadlessType((k < static_cast<int>(tees.size()) ? tees[k] : std::string()) + "\r");
    }
    if (k == count) {
      HeadlessType("ZZ\r");
      break;
    }
    for (int p = 0; p < 4; ++p) HeadlessType(PlayerName(k, p) + "\r");
    if (++onPage == 47) {
      onPage = 0;
      ++page;
      HeadlessType("D" + std::to_string(page) + "\rL" + std::to_string(page) + "\r");
    }
  }
}

// A printer line built by placing texts at columns (from 1).
std::string Line(const std::vector<std::pair<int, std::string>>& items) {
  std::string line;
  for (const auto& [column, text] : items) {
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

struct Entry {
  int LineIndex;   // index in the printed lines
  std::string Time, Tee, First;
};

// Schedule lines are the ones with the closing bar at column 78 (the
// heading's last bar stands at 76).
std::vector<Entry> Entries(const std::vector<std::string>& lines) {
  std::vector<Entry> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.size() == 78 && l[77] == '|' && l[6] == '|' && l[11] == '|') {
      out.push_back({static_cast<int>(i), Trim(l.substr(1, 5)), Trim(l.substr(8, 3)),
                     Trim(l.substr(13, 13))});
    }
  }
  return out;
}

std::vector<std::string> Repeat(const std::string& s, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), s);
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::string HeadsLine =
    "TIME  |Tee |    Player#1  |     Player#2   |    Player#3     | Player#4    |";

class ScheduleTest : public ProgramTest {};

TEST_F(ScheduleTest, FirstTeeSheetLineForLine) {
  HeadlessType("1\r");
  HeadlessType("06-15-24\rPine Hill\r0800\r\rAnn\rBob\rCy\rDi\r");
  HeadlessType("10\rEve\rFay\rGus\rHal\r");
  HeadlessType("\rZZ\r");
  ASSERT_TRUE(Run(ScheduleOptions));
  EXPECT_EQ(HeadlessKeysLeft(), 0);

  // The column heads worked out item by item.
  ASSERT_EQ(HeadsLine, Line({{1, "TIME"}, {7, "|"}, {8, "Tee"}, {12, "|"}, {14, "   Player#1"},
                             {27, "|"}, {30, "   Player#2"}, {44, "|"}, {46, "   Player#3"},
                             {62, "|"}, {64, "Player#4"}, {76, "|"}}));
  std::vector<std::string> expected = {
      "", "", "", "", "",
      Eq77,
      "        K O R V A L E N  G O L F  C L U B  ",
      " " + Eq22,
      " STARTING TIMES FOR TOURNAMENT ON 06-15-24",
      " AT THE Pine Hill",
      Eq77,
      HeadsLine,
      Eq77,
      " 0800 | 1  | Ann          | Bob            | Cy              | Di            |",
      " 807  | 10 | Eve          | Fay            | Gus             | Hal           |",
      " " + Eq77,
      "",
      "                                   Page One",
      "", "", "",
  };
  EXPECT_EQ(PrinterLines(), expected);
}

struct TimeCase {
  char Kind;
  std::string Start;
  int Count;
  std::vector<std::string> Times;
  std::vector<std::string> Tees;   // empty: every foursome on tee 1
};

TEST_F(ScheduleTest, TimesAndTeesByFoursomeCount) {
  const std::vector<std::string> tenth10 = {"1", "10", "1", "10", "1", "10", "1", "10", "1", "10"};
  const TimeCase cases[] = {
      {'F', "0800", 10, {"0800", "807", "815", "822", "830", "837", "845", "852", "900", "907"}, {}},
      {'F', "1245", 4, {"1245", "1252", "1300", "1307"}, {}},
      // Minutes past 59 are carried even when they skip 60.
      {'F', "0805", 10, {"0805", "812", "820", "827", "835", "842", "850", "857", "905", "912"}, {}},
      // No wrap at midnight.
      {'F', "2352", 3, {"2352", "2359", "2407"}, {}},
      {'F', "abc", 3, {"abc", "7", "15"}, {}},
      // Near the top of the 16-bit range the time stops moving.
      {'F', "32740", 5, {"32740", "32747", "32755", "32755", "32755"}, {}},
      {'F', "99999", 3, {"99999", "32767", "32767"}, {}},
      {'F', "0800", 0, {}, {}},
      {'T', "0800", 10, {"0800", "0800", "807", "807", "815", "815", "822", "822", "830", "830"},
       tenth10},
      {'T', "0800", 18,
       {"0800", "0800", "807", "807", "815", "815", "822", "822", "830", "830", "837", "837",
        "845", "845", "852", "852", "900", "900"},
       Join({tenth10, {"1", "10", "1", "10", "1", "10", "1", "10"}})},
      {'T', "0805", 6, {"0805", "0805", "812", "812", "820", "820"}, {"1", "10", "1", "10", "1", "10"}},
      {'T', "0800", 1, {"0800"}, {"1"}},
      {'S', "0800", 7, Repeat("0800", 7), {"1", "1", "1", "2", "2", "2", "3"}},
      {'S', "0800", 3, Repeat("0800", 3), {"1", "1", "1"}},
      {'S', "0930", 56, Repeat("0930", 56),
       Join({Repeat("1", 3), Repeat("2", 3), Repeat("3", 3), Repeat("4", 3), Repeat("5", 3),
             Repeat("6", 3), Repeat("7", 3), Repeat("8", 3), Repeat("9", 3), Repeat("10", 3),
             Repeat("11", 3), Repeat("12", 3), Repeat("13", 3), Repeat("14", 3), Repeat("15", 3),
             Repeat("16", 4), Repeat("17", 3), Repeat("18", 3), Repeat("19", 1)})},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.Kind) + " start " + c.Start + " x" + std::to_string(c.Count));
    std::remove("Printer.txt");
    HeadlessReset();
    TypeSchedule(c.Kind, c.Start, c.Count);
    ASSERT_TRUE(Run([&] { StartSchedule(c.Kind); }));
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    std::vector<Entry> entries = Entries(PrinterLines());
    ASSERT_EQ(entries.size(), c.Times.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE("foursome " + std::to_string(i + 1));
      EXPECT_EQ(entries[i].Time, c.Times[i]);
      EXPECT_EQ(entries[i].Tee, c.Tees.empty() ? "1" : c.Tees[i]);
      EXPECT_EQ(entries[i].First, PlayerName(static_cast<int>(i), 0));
    }
  }
}

// The 47th line fills page one without advancing the line number, so the
// 48th repeats its interval (first tee), opens a new pair on tee 1 (first and
// tenth) or stays on the same tee (shotgun).
TEST_F(ScheduleTest, FortyEighthFoursomeOpensPageTwo) {
  const struct {
    char Kind;
    std::string Time[4], Tee[4];   // foursomes 46 to 49
  } cases[] = {
      {'F', {"1337", "1345", "1353", "1400"}, {"1", "1", "1", "1"}},
      {'T', {"1045", "1052", "1100", "1100"}, {"10", "1", "1", "10"}},
      {'S', {"0800", "0800", "0800", "0800"}, {"16", "16", "16", "16"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    std::remove("Printer.txt");
    HeadlessReset();
    TypeSchedule(c.Kind, "0800", 49);
    ASSERT_TRUE(Run([&] { StartSchedule(c.Kind); }));
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    std::vector<std::string> lines = PrinterLines();
    ASSERT_EQ(lines.size(), 66u + 5 + 8 + 2 + 6);
    std::vector<Entry> e = Entries(lines);
    ASSERT_EQ(e.size(), 49u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("foursome " + std::to_string(46 + i));
      EXPECT_EQ(e[45 + i].Time, c.Time[i]);
      EXPECT_EQ(e[45 + i].Tee, c.Tee[i]);
    }
    EXPECT_EQ(e[46].LineIndex, 59);     // last line of page one
    EXPECT_EQ(lines[60], " " + Eq77);
    EXPECT_EQ(lines[62], "                                   Page One");
    for (int i = 66; i < 71; ++i) EXPECT_EQ(lines[i], "");
    EXPECT_EQ(lines[71], Eq77);
    EXPECT_EQ(lines[74], " STARTING TIMES FOR TOURNAMENT ON D2");
    EXPECT_EQ(lines[75], " AT THE L2");
    EXPECT_EQ(e[47].LineIndex, 79);     // first line of page two
    EXPECT_EQ(lines[83], "                                   Page Two");
  }
}

TEST_F(ScheduleTest, FifthPageIsLabelledFourAgain) {
  TypeSchedule('F', "0800", 4 * 47 + 1);
  ASSERT_TRUE(Run(FirstTeeSchedule));
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  std::vector<std::string> lines = PrinterLines();
  ASSERT_EQ(lines.size(), 4u * 66 + 5 + 8 + 1 + 6);
  std::vector<std::string> labels;
  for (const std::string& l : lines) {
    if (l.rfind(std::string(35, ' ') + "Page ", 0) == 0) labels.push_back(l.substr(40));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"One", "Two", "Three", "Four", "Four"}));
}

TEST_F(ScheduleTest, StopWordIsZZOrzzOnly) {
  // ZZ on the very first foursome: heading and footer, no schedule line.
  TypeSchedule('F', "0800", 0);
  ASSERT_TRUE(Run(FirstTeeSchedule));
  std::vector<std::string> lines = PrinterLines();
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[12], Eq77);
  EXPECT_EQ(lines[13], " " + Eq77);
  EXPECT_EQ(lines[15], "                                   Page One");

  // Mixed case is a player's name; lower case stops.
  std::remove("Printer.txt");
  HeadlessType("06-15-24\rPine Hill\r0800\rZz\rB\rC\rD\rzZ\rF\rG\rH\rzz\r");
  ASSERT_TRUE(Run(ShotgunSchedule));
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  std::vector<Entry> e = Entries(PrinterLines());
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].First, "Zz");
  EXPECT_EQ(e[1].First, "zZ");
}

// A player wider than his column pushes the rest of the line onto a second
// printer line; the foursome still counts as one line of the page.
TEST_F(ScheduleTest, WrappedLineCountsAsOne) {
  HeadlessType("06-15-24\rPine Hill\r0800\r\rABCDEFGHIJKLMNOPQRST\rBob\rCy\rDi\r");
  for (int k = 1; k < 47; ++k) {
    HeadlessType("\r" + PlayerName(k, 0) + "\r" + PlayerName(k, 1) + "\r" + PlayerName(k, 2) +
                 "\r" + PlayerName(k, 3) + "\r");
  }
  HeadlessType("D2\rL2\r\rZZ\r");
  ASSERT_TRUE(Run(FirstTeeSchedule));
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  std::vector<std::string> lines = PrinterLines();
  ASSERT_EQ(lines.size(), 67u + 19);
  EXPECT_EQ(lines[13], " 0800 | 1  | ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(lines[14], Line({{27, "|"}, {29, "Bob"}, {44, "|"}, {46, "Cy"}, {62, "|"}, {64, "Di"},
                             {78, "|"}}));
  EXPECT_EQ(Entries(lines).back().First, PlayerName(46, 0));
  EXPECT_EQ(lines[61], " " + Eq77);
  EXPECT_EQ(lines[63], "                                   Page One");
}

TEST_F(ScheduleTest, OptionsScreenAndOtherAnswers) {
  // Every answer but 1, 2 and 3 returns at once and prints nothing.
  const std::string answers[] = {"9\r", "\r", "12\r", " 1x\r", "\x1b"};
  for (const std::string& a : answers) {
    SCOPED_TRACE(a);
    HeadlessReset();
    HeadlessType(a);
    ASSERT_TRUE(Run(ScheduleOptions));
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    EXPECT_FALSE(FileExists("Printer.txt"));
  }
  HeadlessType("9\r");
  ASSERT_TRUE(Run(ScheduleOptions));
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), std::string(17, ' ') + " T E E O F F   S C H E D U L E  O P T I O N S");
  EXPECT_EQ(Row(4), " Option number one is for all starts on first tee at 7 and 8 minute intervals.");
  EXPECT_EQ(Row(6), " Option number two is for starts on both first and tenth tees at 7 and 8");
  EXPECT_EQ(Row(7), " minute intervals. Scheduling tee off times to more than two hours may result");
  EXPECT_EQ(Row(8), " in a pile up on the tenth tee when the first front nine group finishes the");
  EXPECT_EQ(Row(9), " ninth hole.");
  EXPECT_EQ(Row(11), " Option number three is for a shotgun start. The starting time.");
  EXPECT_EQ(Row(12), " will be the same for all players. Usually two groups are started");
  EXPECT_EQ(Row(13), " on each tee except for par 5s where three may be acceptable.");
  EXPECT_EQ(Row(15), " Enter ESCAPE and then Carriage Return to exit from procedure.");
  EXPECT_EQ(Row(17), " Enter number of option selected (1, 2, or 3):? 9");
}

TEST_F(ScheduleTest, OptionsStartTheRuns) {
  // Options 2 and 3 leave a cleared screen; option 1 leaves its last page.
  const struct { std::string Answer; std::string Line8; bool Cleared; } cases[] = {
      {"1", " " + Eq22, false}, {"2", " " + Eq77, true}, {"3", " " + Eq77, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    std::remove("Printer.txt");
    HeadlessReset();
    HeadlessType(c.Answer + "\r06-15-24\rPine Hill\r0800\r");
    if (c.Answer == "1") HeadlessType("\r");
    HeadlessType("ZZ\r");
    ASSERT_TRUE(Run(ScheduleOptions));
    EXPECT_EQ(HeadlessKeysLeft(), 0);
    std::vector<std::string> lines = PrinterLines();
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[7], c.Line8);
    bool blank = true;
    for (int r = 1; r <= 25; ++r) blank = blank && Row(r).empty();
    EXPECT_EQ(blank, c.Cleared);
  }
}

TEST_F(ScheduleTest, PageStartAndFoursomePrompts) {
  HeadlessType("06-15-24\rPine Hill\r0800\r\r");
  EXPECT_FALSE(Run(FirstTeeSchedule));
  EXPECT_EQ(Cells(1, 1, 1), "╔");
  EXPECT_EQ(Cells(5, 7, 29), "Tournament Date is ? 06-15-24");
  EXPECT_EQ(Cells(6, 7, 34), "Tournament Location is ? Pine Hill");
  EXPECT_EQ(Cells(7, 7, 53), "Put paper in printer on first line below perforation.");
  EXPECT_EQ(Cells(10, 2, 39), " Press <CR> to begin entering schedule.");
  EXPECT_EQ(Cells(11, 2, 69), " To stop Entries type ZZ for First Player name after last name entry.");
  EXPECT_EQ(Cells(12, 2, 76), TimePrompt + "0800");
  EXPECT_EQ(Cells(13, 2, 63), TeePrompt);
  EXPECT_EQ(Cells(14, 2, 53), FirstPlayerPrompt);

  // The next foursome is asked on a blank screen: no frame, no time prompt.
  HeadlessReset();
  HeadlessType("06-15-24\rPine Hill\r0800\r\rA\rB\rC\rD\r\r");
  EXPECT_FALSE(Run(FirstTeeSchedule));
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), TrimRight(" " + TeePrompt));
  EXPECT_EQ(Row(14), TrimRight(" " + FirstPlayerPrompt));

  // Without a tee question row 13 stays empty.
  HeadlessReset();
  HeadlessType("06-15-24\rPine Hill\r0800\rA\rB\rC\rD\r");
  EXPECT_FALSE(Run(FirstAndTenthTeeSchedule));
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(14), TrimRight(" " + FirstPlayerPrompt));
  EXPECT_EQ(Row(15), "");
}

TEST_F(ScheduleTest, PrinterFailureEndsTheRun) {
  setenv("PARLENZA_PRINTER", (Dir + "/no-such-dir/sheet.txt").c_str(), 1);
  HeadlessKey("x");   // dismisses the message
  ASSERT_TRUE(Run(FirstTeeSchedule));
  unsetenv("PARLENZA_PRINTER");
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  EXPECT_EQ(HeadlessTones(), 1);
}


// A printer command that quits with an error without reading the run: the
// writes meet a closed pipe, but the message must give the command's own
// failure, as the other sheets do.
TEST_F(ScheduleTest, CommandFailingShowsItsExitStatusNotTheBrokenPipe) {
  WriteFile("jam", "#!/bin/sh\nsleep 0.2\necho jammed >&2\nexit 1\n");
  chmod("jam", 0755);
  setenv("PARLENZA_PRINTER", ("|" + Dir + "/jam").c_str(), 1);
  // Far more than a pipe holds: the run goes on typing, what the pipe does
  // not take waits, and the end of the run waits for the command.
  TypeSchedule('F', "0800", 1500);
  HeadlessSleepWhenIdle(10000);
  EXPECT_FALSE(Run(FirstTeeSchedule));   // waiting on the message
  unsetenv("PARLENZA_PRINTER");
  EXPECT_EQ(HeadlessKeysLeft(), 0);
  std::string row = Row(22);
  EXPECT_NE(row.find(Dir + "/jam failed with exit status 1: jammed"), std::string::npos) << row;
}

}  // namespace
