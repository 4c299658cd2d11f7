// The tee-off schedules: first tee only, first and tenth tee, shotgun start.
// One schedule run serves all three; they differ only in the title, the rule
// under the club name and how each foursome's time and tee are found.
#include <cstdint>
#include <string>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "reports/reports.h"
#include "subsfunc/subsfunc.h"

namespace {

enum class ScheduleKind { FirstTee, FirstAndTenth, Shotgun };

// A page is closed when the line count reaches this: 13 heading lines plus
// 47 schedule lines.
constexpr int PageFullCount = 60;
constexpr int MaxWhole = 32767;

// The state of one schedule run; nothing of it outlives the run.
struct ScheduleRunState {
  ScheduleKind Kind;
  std::string DateText;
  std::string LocationText;
  std::string TimeText;
  std::string TeeText;
  std::string Player[4];
  int LineCount;
  int16_t LineNumber;
  bool Continuing;
  int16_t PageNumber;
  std::string PageLabel;
  int16_t SlotCount;   // start times computed so far (first and tenth tee)
  int16_t TeeNumber;   // shotgun tee
};

ScheduleRunState Run;

// Counters are 16-bit; they stop at the top rather than wrap.
void Advance(int16_t& counter) {
  if (counter < MaxWhole) ++counter;
}

std::string Rule(int width) { return std::string(static_cast<std::size_t>(width), '='); }

// After printing: a failed printer ends the run with its reason on screen.
// The reason is taken once the job is ended: a command that quit shows its
// own failure rather than the broken pipe it left.
bool PrinterStillGood() {
  if (PrinterJobDelivered()) return true;
  FinishPrintJob();
  return false;
}

void PrintHeading() {
  LPrintTab(1);
  LPrintText(Rule(77));
  LPrintTab(9);
  LPrintText("K O R V A L E N  G O L F  C L U B  ");
  LPrintTab(2);
  LPrintText(Rule(Run.Kind == ScheduleKind::FirstTee ? 22 : 77));
  LPrintTab(2);
  LPrintText("STARTING TIMES FOR TOURNAMENT ON ", Ending::Continue);
  LPrintText(Run.DateText);
  LPrintTab(2);
  LPrintText("AT THE ", Ending::Continue);
  LPrintText(Run.LocationText);
  LPrintTab(1);
  LPrintText(Rule(77));
  LPrintTab(1);
  LPrintText("TIME", Ending::Continue);
  LPrintTab(7);
  LPrintText("|", Ending::Continue);
  LPrintTab(8);
  LPrintText("Tee", Ending::Continue);
  LPrintTab(12);
  LPrintText("|", Ending::Continue);
  LPrintTab(14);
  LPrintText("   Player#1", Ending::Continue);
  LPrintTab(27);
  LPrintText("|", Ending::Continue);
  LPrintTab(30);
  LPrintText("   Player#2", Ending::Continue);
  LPrintTab(44);
  LPrintText("|", Ending::Continue);
  LPrintTab(46);
  LPrintText("   Player#3", Ending::Continue);
  LPrintTab(62);
  LPrintText("|", Ending::Continue);
  LPrintTab(64);
  LPrintText("Player#4", Ending::Continue);
  LPrintTab(76);
  LPrintText("|");
  LPrintTab(1);
  LPrintText(Rule(77));
}

// The columns of a schedule line are not those of the heading (player 2 at
// 29, the last bar at 78); the sheets have always looked like this.
void PrintScheduleLine() {
  LPrintTab(2);
  LPrintText(Run.TimeText, Ending::Continue);
  LPrintTab(7);
  LPrintText("|", Ending::Continue);
  LPrintTab(9);
  LPrintText(Run.TeeText, Ending::Continue);
  LPrintTab(12);
  LPrintText("|", Ending::Continue);
  LPrintTab(14);
  LPrintText(Run.Player[0], Ending::Continue);
  LPrintTab(27);
  LPrintText("|", Ending::Continue);
  LPrintTab(29);
  LPrintText(Run.Player[1], Ending::Continue);
  LPrintTab(44);
  LPrintText("|", Ending::Continue);
  LPrintTab(46);
  LPrintText(Run.Player[2], Ending::Continue);
  LPrintTab(62);
  LPrintText("|", Ending::Continue);
  LPrintTab(64);
  LPrintText(Run.Player[3], Ending::Continue);
  LPrintTab(78);
  LPrintText("|");
}

void ClosePage() {
  Advance(Run.PageNumber);
  switch (Run.PageNumber) {
    case 1: Run.PageLabel = "One"; break;
    case 2: Run.PageLabel = "Two"; break;
    case 3: Run.PageLabel = "Three"; break;
    case 4: Run.PageLabel = "Four"; break;
    default: break;   // from the fifth page on the label stays "Four"
  }
  LPrintTab(2);
  LPrintText(Rule(77));
  LPrintEndLine();
  LPrintTab(36);
  LPrintText("Page ", Ending::Continue);
  LPrintTab(41);
  LPrintText(Run.PageLabel);
  for (int k = 0; k < 3; ++k) LPrintEndLine();
}

// Five blank lines, the framed screen, the date and location (asked again on
// every page) and the heading.
bool StartPage() {
  for (int k = 0; k < 5; ++k) LPrintEndLine();
  if (!PrinterStillGood()) return false;
  ClearScreen();
  DrawScreenFrame();
  Locate(5, 7);
  Run.DateText = InputText("Tournament Date is ", Prompt::WithMark);
  Locate(6, 7);
  Run.LocationText = InputText("Tournament Location is ", Prompt::WithMark);
  Locate(7, 7);
  PrintText("Put paper in printer on first line below perforation.");
  PrintHeading();
  if (!PrinterStillGood()) return false;
  Run.LineCount = 13;
  Locate(10, 2);
  PrintText(" Press <CR> to begin entering schedule.");
  Locate(11, 2);
  PrintText(" To stop Entries type ZZ for First Player name after last name entry.");
  return true;
}

void AskStartTime() {
  Locate(12, 2);
  Run.TimeText = InputText(" Enter Starting Time (For example, 0800 or 1300). Do not use AM or PM ",
                           Prompt::WithMark);
}

// The time read from the time text, moved on by step minutes. Minutes that
// reach 60 or more are carried into the hour, whatever the start minutes
// were. A time that would pass the 16-bit range keeps its last value.
void StepTime(int step) {
  int last = RoundToInt16Clamped(TextToNumber(Run.TimeText));
  int next = last + step;
  if (next >= 0 && next % 100 >= 60) next += 40;
  if (next > MaxWhole) next = last;
  Run.TimeText = WholeToText(static_cast<int16_t>(next));
}

void TimeRule() {
  switch (Run.Kind) {
    case ScheduleKind::FirstTee:
      if (!Run.Continuing) {
        AskStartTime();
      } else {
        StepTime(Run.LineNumber % 2 != 0 ? 7 : 8);
      }
      break;
    case ScheduleKind::FirstAndTenth:
      // The tenth-tee foursome of a pair keeps its partner's time.
      if (Run.LineNumber % 2 != 0) break;
      if (Run.LineNumber == 0) {
        AskStartTime();
      } else {
        Advance(Run.SlotCount);
        StepTime(Run.SlotCount % 2 != 0 ? 7 : 8);
      }
      break;
    case ScheduleKind::Shotgun:
      if (!Run.Continuing) AskStartTime();
      break;
  }
}

void TeeRule() {
  switch (Run.Kind) {
    case ScheduleKind::FirstTee: {
      Locate(13, 2);
      std::string tee =
          InputText(" Starting Tee. If all starts on are on first tee, enter a CR.", Prompt::WithMark);
      Run.TeeText = tee.empty() ? "1" : tee;
      break;
    }
    case ScheduleKind::FirstAndTenth:
      Run.TeeText = Run.LineNumber % 2 == 0 ? "1" : "10";
      break;
    case ScheduleKind::Shotgun:
      if (Run.LineNumber % 3 == 0) Advance(Run.TeeNumber);
      Run.TeeText = TrimLeft(WholeToText(Run.TeeNumber));
      break;
  }
}

void RunSchedule(ScheduleKind kind, const std::string& title) {
  if (kind != ScheduleKind::FirstTee) ClearScreen();
  CenterText(2, title);
  Run = ScheduleRunState{};
  Run.Kind = kind;
  PrinterJobBegin();
  if (!StartPage()) return;
  for (;;) {
    TimeRule();
    TeeRule();
    Locate(14, 2);
    Run.Player[0] = InputText(" First player in foursome. Enter ZZ to halt entry: ", Prompt::WithMark);
    if (Run.Player[0] == "ZZ" || Run.Player[0] == "zz") break;
    Locate(15, 2);
    Run.Player[1] = InputText(" Second player in foursome is: ", Prompt::WithMark);
    Locate(16, 2);
    Run.Player[2] = InputText(" Third player in foursome is: ", Prompt::WithMark);
    Locate(17, 2);
    Run.Player[3] = InputText(" Fourth player in foursome is: ", Prompt::WithMark);
    Locate(18, 2);
    PrintText(" Press Enter (CR) to print out line of schedule.");
    Run.TimeText = TrimLeft(Run.TimeText);
    PrintScheduleLine();
    if (!PrinterStillGood()) return;
    ++Run.LineCount;
    if (Run.LineCount == PageFullCount) {
      // The line that fills a page leaves the line number alone, so the
      // next page's first foursome repeats its interval and tee step.
      ClosePage();
      if (!PrinterStillGood()) return;
      if (!StartPage()) return;
    } else {
      ClearScreen();
      Run.Continuing = true;
      Advance(Run.LineNumber);
    }
  }
  ClosePage();
  FinishPrintJob();
}

}  // namespace

void ScheduleOptions() {
  ClearScreen();
  CenterText(2, " T E E O F F   S C H E D U L E  O P T I O N S ");
  const struct {
    int Row;
    const char* Text;
  } lines[] = {
      {4, "Option number one is for all starts on first tee at 7 and 8 minute intervals."},
      {6, "Option number two is for starts on both first and tenth tees at 7 and 8"},
      {7, "minute intervals. Scheduling tee off times to more than two hours may result"},
      {8, "in a pile up on the tenth tee when the first front nine group finishes the"},
      {9, "ninth hole."},
      {11, "Option number three is for a shotgun start. The starting time."},
      {12, "will be the same for all players. Usually two groups are started "},
      {13, "on each tee except for par 5s where three may be acceptable."},
      {15, "Enter ESCAPE and then Carriage Return to exit from procedure."},
  };
  for (const auto& line : lines) {
    Locate(line.Row, 2);
    PrintText(line.Text);
  }
  Locate(17, 2);
  std::string choice = InputText("Enter number of option selected (1, 2, or 3):", Prompt::WithMark);
  if (choice == "1") {
    FirstTeeSchedule();
  } else if (choice == "2") {
    FirstAndTenthTeeSchedule();
    ClearScreen();
  } else if (choice == "3") {
    ShotgunSchedule();
    ClearScreen();
  }
}

void FirstTeeSchedule() {
  RunSchedule(ScheduleKind::FirstTee, "P R I N T  F I R S T  T E E  O N L Y  S C H E D U L E");
}

void FirstAndTenthTeeSchedule() {
  RunSchedule(ScheduleKind::FirstAndTenth,
              "P R I N T  1 S T  A N D  1 0 T H  T E E  S C H E D U L E");
}

void ShotgunSchedule() {
  RunSchedule(ScheduleKind::Shotgun, "P R I N T  S H O T G U N  S T A R T  S C H E D U L E ");
}
