#include <string>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/system.h"
#include "handicap/handicap.h"
#include "screens/screens.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"
#include "subsfunc/subsfunc.h"

namespace {

// What ends the entry of one golfer.
enum class EntryEnd { Opening, MainMenu };

void ShowOpeningScreen() {
  ClearWorkArea();
  CenterText(2, "       A D D    R E C O R D S       ");
  CenterText(4, "Press <Enter> to add a record");
  CenterText(5, "Press <Esc> to return to Main Menu");
}

// The count of scores, 1 to 20; 0 when the user leaves for the main menu.
int16_t AskScoreCount(GolferRecord& record) {
  while (true) {
    ClearRows(21, 22, 3, 75);
    ClearScoreSlots(record);
    Locate(8, 7);
    const std::string answer = InputText("How many Scores to Enter?: ", Prompt::Plain);
    if (answer.empty() || answer == EscAnswer) return 0;
    // A value beyond the 16-bit range is out of range like 21 is.
    int16_t count = 0;
    if (RoundToInt16(TextToNumber(answer), count) && count >= 1 && count <= SlotCount) {
      return count;
    }
    ShowNumberRangeMessage();
  }
}

// Slot q is asked at row q + 8 from column 2 (q = 1..10), or at row q - 2
// from column 42 (q = 11..20).
void AskScoreSlot(int16_t q) {
  const int row = q <= 10 ? q + 8 : q - 2;
  const int base = q <= 10 ? 2 : 42;
  Locate(row, base);
  PrintText("Da", Ending::Continue);
  PrintWhole(q, Ending::Continue);
  WorkDate[q] = InputWhole(":", Prompt::Plain);
  Locate(row, base + 13);
  PrintText("Sc", Ending::Continue);
  WorkScore[q] = InputWhole(":", Prompt::Plain);
  Locate(row, base + 19);
  PrintText("CR", Ending::Continue);
  WorkRating[q] = InputReal(":", Prompt::Plain);
  Locate(row, base + 27);
  PrintText("Sl", Ending::Continue);
  WorkSlope[q] = InputReal(":", Prompt::Plain);
}

void AppendGolfer(const GolferRecord& record) {
  const int16_t number = static_cast<int16_t>(RecordCount + 1);
  WriteRecord(number, record);
  AddKeyIndexEntry(number, record.KeyName);
}

EntryEnd EnterGolfer(GolferRecord& record) {
  // Refused before anything is typed: a 16-bit record number names no more.
  if (RecordCount >= KeyIndexCapacity) {
    ShowMessage(" The file holds " + std::to_string(KeyIndexCapacity) +
                " golfers: no more can be added ");
    return EntryEnd::MainMenu;
  }

  ClearWorkArea();
  Locate(21, 5);
  PrintText("For duplicate keynames, add a letter or number to differentiate, for ");
  Locate(22, 5);
  PrintText("example, JonesB or JonesD, or Jones1 or Jones2.");

  Locate(5, 7);
  const std::string key = UpperCase(LineInput(" (1)    Key Name: "));
  // Esc while typing gives up this golfer, as an empty line does; stored, it
  // would be a key name nobody can type.
  if (key.empty() || key == EscAnswer) return EntryEnd::Opening;
  if (FindKeyExact(TrimRight(key.substr(0, sizeof record.KeyName)), record)) {
    Bell();
    CenterText(22, " " + key + " is a duplicate Key Name ");
    CenterText(23, " Press any key to continue ");
    WaitKeyWithClock();
    return EntryEnd::Opening;
  }
  SetField(record.KeyName, key);
  Locate(5, 7);
  PrintText(" (1)    Key Name: ", Ending::Continue);
  PrintText(FieldText(record.KeyName));

  // Esc at any of the three lines gives up the golfer as well: nothing has
  // been stored, and the Esc character is no date or name.
  Locate(5, 55);
  const std::string start = LineInput(" (2) Date: ");
  if (start == EscAnswer) return EntryEnd::Opening;
  SetField(record.StartDate, start);
  Locate(6, 7);
  const std::string last = LineInput(" (3)   Last Name: ");
  if (last == EscAnswer) return EntryEnd::Opening;
  SetField(record.LastName, last);
  Locate(6, 40);
  const std::string first = LineInput(" (4) First Name: ");
  if (first == EscAnswer) return EntryEnd::Opening;
  SetField(record.FirstName, first);

  ClearRows(8, 9, 3, 75);
  const int16_t count = AskScoreCount(record);
  if (count == 0) return EntryEnd::MainMenu;

  Locate(8, 2);
  PrintText(std::string(77, '-'));
  for (int16_t q = count; q >= 1; --q) AskScoreSlot(q);

  for (int k = count + 1; k <= SlotCount; ++k) {
    WorkDate[k] = 0;
    WorkScore[k] = 0;
    WorkRating[k] = 0.0f;
    WorkSlope[k] = 0.0f;
  }
  StoreWorkArrays(record);
  SetTotalScores(record, count);
  // The buffer may still hold the mark of a golfer read earlier; a new
  // golfer starts unmarked so a purge cannot take it along.
  record.Mark = ' ';

  ComputeHandicap(record);

  CenterText(23, "Is this correct and ready to put in file?  (Y/N)");
  WaitKeyWithClock();
  if (KeyPressed != "N") AppendGolfer(record);
  return EntryEnd::Opening;
}

}  // namespace

void AddGolfers(GolferRecord& record) {
  ClearScoreSlots(record);
  while (true) {
    ShowOpeningScreen();
    WaitKeyWithClock();
    if (KeyPressed == Esc) return;
    if (EnterGolfer(record) == EntryEnd::MainMenu) return;
  }
}
