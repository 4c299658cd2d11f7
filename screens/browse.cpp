// Browsing the golfers in key-name order, and the record view that leads to
// every command on one stored golfer.
#include <cstdint>
#include <string>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "reports/reports.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"
#include "subsfunc/subsfunc.h"

namespace {

// Loads the golfer at index position p; CurrentIndexPos then names the entry
// the record came from, which is where a save writes it. The exact search
// could miss only for a key name whose bytes sort differently padded and
// trimmed (a byte below blank); then the entry is read directly, so a save
// never lands on another golfer's record.
void LoadGolferAt(int p, GolferRecord& record) {
  if (FindKeyExact(FieldTrimmed(KeyIndex[p].KeyName), record)) return;
  ReadRecord(KeyIndex[p].RecordNumber, record);
  CurrentIndexPos = static_cast<int16_t>(p);
}

void ShowRecordView(int p, GolferRecord& record) {
  LoadGolferAt(p, record);
  ShowRecordCard(record);
  ClearRows(4, 4, 3, 75);
  Locate(4, 7);
  PrintText("    Record Number:", Ending::Continue);
  PrintWhole(static_cast<int16_t>(p), Ending::Continue);
  PrintText("of", Ending::Continue);
  PrintWhole(RecordCount);
  CenterText(21, " Press <PgUp> for Previous record, <PgDn> for Next record, <P> to print ");
  CenterText(22, " Press <M> to Mark, <U> to Unmark, <C> to Correct Scores, <A> to add Scores ");
  CenterText(23, "Press <R> to revise a Record, <Esc> to exit to MAIN MENU.");
}

// The record view from position p until the user leaves for the main menu.
void RecordView(int p, GolferRecord& record) {
  for (;;) {
    if (RecordCount <= 0) return;
    if (p > RecordCount) p = 1;
    else if (p < 1) p = RecordCount;
    ShowRecordView(p, record);
    WaitKeyWithClock();
    if (KeyPressed == PgDn) {
      ClearWorkArea();
      ++p;
    } else if (KeyPressed == PgUp) {
      ClearWorkArea();
      --p;
    } else if (KeyPressed == "P") {
      PrintRecord(record);
    } else if (KeyPressed == "M" || KeyPressed == "U") {
      MarkRecord(record);
    } else if (KeyPressed == "C") {
      CorrectScoreData(record);
    } else if (KeyPressed == "A") {
      AddScores(record);
    } else if (KeyPressed == "R") {
      ChangeRecord(record);
    } else {
      return;  // Esc and every other key
    }
  }
}

}  // namespace

void BrowseRecords(GolferRecord& record) {
  for (;;) {
    ClearWorkArea();
    CenterText(2, "   B R O W S E    R E C O R D S   ");
    CenterText(4, "Press <Enter> to view a record");
    CenterText(5, "Press <Esc> to return to Main Menu");
    for (;;) {
      WaitKeyWithClock();
      if (KeyPressed == Esc) return;
      if (KeyPressed == Enter) break;
    }

    ClearWorkArea();
    CenterText(4, "Enter the first characters of Key Name or enter 1 for first record");
    Locate(5, 7);
    const std::string text = UpperCase(LineInput("         Key Name: "));
    // Esc while typing gives up the search: back to the opening screen.
    if (text == EscAnswer) continue;
    if (text.empty()) {
      ShowMessage("You MUST enter a Key Name or 1");
      continue;
    }
    int p;
    if (FindKeyPrefix(text, record)) {
      p = CurrentIndexPos;
    } else if (text == "1") {
      p = 1;
    } else {
      ShowMessage("That Key Name was not Found");
      continue;
    }
    RecordView(p, record);
    return;
  }
}

void MarkRecord(GolferRecord& record) {
  record.Mark = KeyPressed == "M" ? '*' : ' ';
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  ShowRecordCard(record);
}
