// The printed record: the personal block, and for All the twenty score slots.
#include <string>

#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "reports/reports.h"
#include "shell/state.h"
#include "subsfunc/subsfunc.h"

namespace {

// "Date 1:" .. "Date 9:", then "Date10:" .. "Date20:".
std::string SlotLabel(const std::string& word, int k) {
  return word + (k < 10 ? " " : "") + std::to_string(k) + ":";
}

// Text sent with Ending::Continue leaves the line open for the next tab or text, and the call
// without it ends the line, so adding or dropping a C moves every field that follows.
void PrintPersonalBlock(const GolferRecord& record) {
  const Ending C = Ending::Continue;
  const std::string rule(77, '=');

  LPrintTab(7);
  LPrintText(rule);

  LPrintTab(7);
  LPrintText("(1)    Key Name: ", C);
  LPrintText(FieldText(record.KeyName), C);
  LPrintTab(42);
  LPrintText("(2) Start Date: ", C);
  LPrintText(FieldText(record.StartDate));

  LPrintTab(7);
  LPrintText("(3)   Last Name: ", C);
  LPrintText(FieldText(record.LastName), C);
  LPrintTab(42);
  LPrintText("(4) First Name: ", C);
  LPrintText(FieldText(record.FirstName));

  LPrintTab(7);
  LPrintText("(5) Current Handicap:", C);
  LPrintTab(29);
  LPrintFixed(record.Handicap);

  LPrintTab(7);
  LPrintText("(6) Total Scores:", C);
  // Printed as the stored text: AddScores lets this count run on to 999, so it can exceed the
  // twenty slots printed for All.
  LPrintText(FieldText(record.TotalScores));

  LPrintTab(7);
  LPrintText(rule);
}

void PrintScoreSlots(const GolferRecord& record) {
  const Ending C = Ending::Continue;
  // Slots are numbered from 1, and those past the golfer's last score print too. Testing delivery
  // before each slot stops the loop once the printer has failed.
  for (int k = 1; k <= SlotCount && PrinterJobDelivered(); ++k) {
    const ScoreSlot& slot = record.Slot[k];
    LPrintTab(3);
    LPrintText(SlotLabel("Date", k), C);
    LPrintWhole(slot.ScoreDate, C);
    LPrintTab(23);
    LPrintText(SlotLabel("Score", k), C);
    LPrintWhole(slot.Score, C);
    LPrintTab(43);
    LPrintText(SlotLabel("Crs Rtg", k), C);
    LPrintReal(slot.CourseRating, C);
    LPrintTab(63);
    LPrintText(SlotLabel("Slope", k), C);
    LPrintReal(slot.SlopeRating);
  }
  LPrintText(std::string(79, '='));
  LPrintEndLine();
  LPrintEndLine();
}

}  // namespace

void PrintRecord(GolferRecord& record) {
  ClearScreen();
  PrintText("Printing record of " + FieldText(record.FirstName) + FieldText(record.LastName));
  EndLine();
  EndLine();
  PrintText(std::string(77, '-'));
  PrintText("Enter <A>ll to print all personal and other data.");
  PrintText("Enter <P>artial to only name and handicap data");
  // The answer replaces the key that led here; the browse loop waits for a fresh key before it
  // tests KeyPressed again.
  KeyPressed = InputText("Enter choice", Prompt::WithMarkStay);
  ClearScreen();

  // A single blank can only come from a quoted entry; both it and Esc mean
  // "print nothing", and the caller redraws the record view.
  if (KeyPressed == " " || KeyPressed == EscAnswer) return;
  // Only P or p shortens the printout; another answer, such as a mistyped X, prints the score
  // slots as well.
  bool partial = KeyPressed == "P" || KeyPressed == "p";

  PrinterJobBegin();
  PrintPersonalBlock(record);

  DrawScreenFrame();
  CenterText(2, "  P R I N T  A  R E C O R D  ");
  ClearWorkArea();

  // The slots are skipped once delivery has failed, but the job begun above is finished either
  // way.
  if (!partial && PrinterJobDelivered()) PrintScoreSlots(record);
  FinishPrintJob();

  DrawScreenFrame();
  CenterText(2, " B  R  O  W  S  E   R  E  C  O  R  D  S ");
}
