// Changing the five typed fields of the golfer on view: key name, start date,
// last and first name, and the total of scores.
#include <cstdint>
#include <string>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/system.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"
#include "subsfunc/subsfunc.h"

namespace {

void ChangeKeyName(GolferRecord& record) {
  ClearRows(21, 23, 1, 80);
  Locate(22, 7);
  const std::string key = UpperCase(LineInput("(1) New Key Name: "));
  if (key == EscAnswer) return;  // Esc while typing: nothing changes
  // The test is on the name as it would be stored: cut to the field. It
  // reads nothing and keeps CurrentIndexPos: the golfer being changed stays
  // loaded and keeps the position it will be saved to.
  if (KeyNameStored(TrimRight(key.substr(0, sizeof record.KeyName)))) {
    ClearRows(21, 23, 1, 80);
    Bell();
    CenterText(22, " " + key + " is a duplicate Key Name ");
    CenterText(23, " Press any key to continue ");
    WaitKeyWithClock();
    return;
  }
  SetField(record.KeyName, key);
  ShowRecordCard(record);
}

// Fields 2 to 4: the line as typed, cut or padded to the field.
void ChangeTextField(GolferRecord& record, char* field, int width, const std::string& prompt) {
  ClearRows(21, 22, 1, 80);
  Locate(22, 7);
  const std::string line = LineInput(prompt);
  if (line == EscAnswer) return;
  SetField(field, width, line);
  ShowRecordCard(record);
}

void ChangeTotalScores(GolferRecord& record) {
  ClearRows(21, 22, 1, 80);
  Locate(22, 7);
  const std::string text = InputText("(5) New Total Scores: ", Prompt::Plain);
  if (text == EscAnswer) return;
  SetField(record.TotalScores, text);
  ShowRecordCard(record);
}

// Writes the golfer back to the record it was loaded from. A new key name goes
// into the golfer's index entry and the index is sorted again, so searches
// find the golfer under it at once.
void SaveChangedRecord(GolferRecord& record) {
  WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  RenameKeyIndexEntry(CurrentIndexPos, record.KeyName);
}

}  // namespace

void ChangeRecord(GolferRecord& record) {
  CenterText(2, "   C H A N G E    R E C O R D S   ");
  Locate(4, 3);
  PrintText("Press <Enter> to change records or <Esc> to return to Main Menu");
  WaitKeyWithClock();
  if (KeyPressed == Esc) return;

  for (;;) {
    ClearRows(21, 23, 1, 80);
    Locate(21, 3);
    PrintText("Press <S> to save this record as shown.");
    Locate(22, 3);
    PrintText("Press <Esc> to quit without saving changes.");
    Locate(23, 3);
    PrintText("Press any other key to make changes.");
    WaitKeyWithClock();
    ClearRows(21, 23, 1, 80);
    if (KeyPressed == Esc) return;
    if (KeyPressed == "S") {
      SaveChangedRecord(record);
      return;
    }

    Locate(21, 3);
    const std::string field = InputText("Enter the number of the field to change ( 1 to 5):", Prompt::WithMark);
    if (field == "1") {
      ChangeKeyName(record);
    } else if (field == "2") {
      ChangeTextField(record, record.StartDate, sizeof record.StartDate, "(2) New Date: ");
    } else if (field == "3") {
      ChangeTextField(record, record.LastName, sizeof record.LastName, "(3) New Last Name: ");
    } else if (field == "4") {
      ChangeTextField(record, record.FirstName, sizeof record.FirstName, "(4) New First Name: ");
    } else if (field == "5") {
      ChangeTotalScores(record);
    }
  }
}
