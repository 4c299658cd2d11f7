// The club list: a heading, one line per golfer in key-name order, and a
// page foot with its number every 60 lines of continuous 66-line paper.
#include <string>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "reports/reports.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "subsfunc/subsfunc.h"

namespace {

// Lines of a page above its 6-line foot.
constexpr int PageBody = 60;

void PrintHeading(const std::string& group, const std::string& listDate) {
  const Ending C = Ending::Continue;
  const Ending Z = Ending::NextZone;
  for (int i = 0; i < 5; ++i) LPrintEndLine();
  LPrintText(std::string(77, '='));
  LPrintTab(20);
  LPrintText(" * * * ", C);
  LPrintText(group, C);
  LPrintText(" * * * ");
  LPrintText(std::string(77, '-'));
  LPrintText(" LIST DATE :", C);
  LPrintText(listDate);
  LPrintText(std::string(77, '='));
  LPrintText(" LAST NAME", Z);
  LPrintText("FIRST NAME", Z);
  LPrintText("START DATE", Z);
  LPrintText("TOTAL SCORES", Z);
  LPrintText("HANDICAP");
  LPrintText(std::string(77, '='));
}

void PrintGolferLine(const GolferRecord& record) {
  const Ending Z = Ending::NextZone;
  LPrintText(FieldTrimmed(record.LastName), Z);
  LPrintText(FieldTrimmed(record.FirstName), Z);
  LPrintText(FieldTrimmed(record.StartDate), Z);
  LPrintWhole(TotalScoresValue(record), Z);
  LPrintFixed(record.Handicap);
}

void PrintPageFoot(int page) {
  LPrintEndLine();
  LPrintEndLine();
  LPrintText("Page #:", Ending::Continue);
  LPrintWhole(static_cast<int16_t>(page));
  for (int i = 0; i < 3; ++i) LPrintEndLine();
}

}  // namespace

void PrintList(GolferRecord& record) {
  ClearScreen();
  ClearWorkArea();
  DrawScreenFrame();
  CenterText(2, "P R I N T  E N T I R E  L I S T");
  CenterText(4, "Press <Enter> to print a list of all records");
  CenterText(5, "Press <Esc> to return to Main Menu");

  // Esc ends a typed entry at once; at either question it means what row 5
  // says it does.
  Locate(7, 7);
  std::string group = InputText("Input name of your golf group:", Prompt::WithMark);
  if (group == EscAnswer) return;
  group = UpperCase(group);
  Locate(8, 7);
  std::string listDate = InputText("Enter Date to be put on list.", Prompt::WithMark);
  if (listDate == EscAnswer) return;

  Locate(9, 7);
  PrintText("Put paper in printer on first line below perforation.");
  Locate(10, 7);
  PrintText(" Press <CR> to begin printing.");
  WaitKeyWithClock();
  if (KeyPressed == Esc) return;

  ClearWorkArea();
  int page = 0;
  PrinterJobBegin();
  PrintHeading(group, listDate);

  // Counted in printed lines, so a golfer line that wraps (a long last name
  // pushes the handicap onto a second line) cannot stretch a page past 66.
  long onPage = PrinterJobLines();
  for (int i = 1; i <= RecordCount && PrinterJobDelivered(); ++i) {
    // By record number rather than by a search on the key name, so a file
    // with two records of one key name still lists each of them once.
    ReadRecord(KeyIndex[i].RecordNumber, record);
    CurrentIndexPos = static_cast<int16_t>(i);

    CenterText(14, "Press <Esc> to quit printing");
    if (InKey() == Esc) break;

    PrinterMeasureBegin();
    PrintGolferLine(record);
    long height = PrinterMeasureEnd();
    if (onPage > 0 && onPage + height > PageBody) {
      // Blank lines keep the foot at its place on the paper.
      while (onPage < PageBody) {
        LPrintEndLine();
        ++onPage;
      }
      PrintPageFoot(++page);
      onPage = 0;
    }
    PrintGolferLine(record);
    onPage += height;
    if (onPage >= PageBody) {
      PrintPageFoot(++page);
      onPage = 0;
    }
  }
  if (PrinterJobDelivered()) LPrintText(std::string(77, '='));
  FinishPrintJob();
}
