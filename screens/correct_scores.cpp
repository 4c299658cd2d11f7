// Corrections to the dates, scores, course ratings and slopes of the twenty
// score slots of the golfer on view; S recomputes the handicap and saves.
#include <cfloat>
#include <cmath>
#include <cstdint>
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

const std::string CorrectTitle = "   C O R R E C T   S C O R E  D A T A   ";

enum class Answer { Skipped, Given, Escaped };

// One question of a pair, asked at row, column 10.
Answer Ask(int row, const std::string& prompt, std::string& text) {
  Locate(row, 10);
  text = InputText(prompt, Prompt::WithMark);
  if (text.empty()) return Answer::Skipped;
  if (text == EscAnswer) return Answer::Escaped;
  return Answer::Given;
}

enum class Kind { Date, Score, Rating, Slope };

// Stores the corrected value in the slot's work array entry. A value the
// entry cannot hold is refused (false), leaving the entry as it was.
bool StoreCorrection(Kind kind, int slot, double value) {
  if (kind == Kind::Date || kind == Kind::Score) {
    int16_t whole;
    if (!RoundToInt16(value, whole)) return false;
    (kind == Kind::Date ? WorkDate : WorkScore)[slot] = whole;
    return true;
  }
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
  (kind == Kind::Rating ? WorkRating : WorkSlope)[slot] = static_cast<float>(value);
  return true;
}

struct Pair {
  Kind What;
  const char* SlotPrompt;
  const char* ValuePrompt;
};

const Pair Pairs[] = {
    {Kind::Date, "Enter number of Score date to be corrected: ", "Corrected Score Date is:"},
    {Kind::Score, "Enter number of Score to be corrected: ", "Corrected Score is:"},
    {Kind::Rating, "Enter number of the course rating to be corrected:", "Corrected Course Rating is:"},
    {Kind::Slope, "Enter number of the slope value to be corrected:", "Corrected Slope Value is:"},
};

// One correction pass over the four pairs of questions. False when the Esc
// answer ended the screen; nothing has then been copied into the record.
bool CorrectionPass(GolferRecord& record) {
  ShowRecordCard(record);
  LoadWorkArrays(record);
  const int16_t count = TotalScoresValue(record);

  for (const Pair& pair : Pairs) {
    ClearRows(21, 23, 10, 67);
    std::string text;
    Answer answer = Ask(21, pair.SlotPrompt, text);
    if (answer == Answer::Escaped) return false;
    if (answer == Answer::Skipped) continue;
    int16_t slot;
    // A number outside 1 to 20 names no slot.
    if (!RoundToInt16(TextToNumber(text), slot) || slot < 1 || slot > SlotCount) {
      Bell();
      continue;
    }
    answer = Ask(22, pair.ValuePrompt, text);
    if (answer == Answer::Escaped) return false;
    if (answer == Answer::Skipped) continue;
    if (!StoreCorrection(pair.What, slot, TextToNumber(text))) Bell();
  }

  ClearScreen();
  StoreWorkArrays(record);
  SetTotalScores(record, count);
  return true;
}

}  // namespace

void CorrectScoreData(GolferRecord& record) {
  for (;;) {
    ClearWorkArea();
    CenterText(2, CorrectTitle);
    CenterText(4, "Press <Enter> to correct records");
    CenterText(5, "Press <Esc> to return to Main Menu");
    WaitKeyWithClock();
    if (KeyPressed == Esc) return;

    for (;;) {
      ClearRows(21, 23, 1, 80);
      DrawScreenFrame();
      CenterText(2, CorrectTitle);
      ShowRecordCard(record);
      Locate(21, 7);
      PrintText("Press <S> to save this record as shown and display new handicap");
      Locate(22, 7);
      PrintText("Press <Esc> to quit without saving changes.");
      Locate(23, 7);
      PrintText("Press any other key to make correction (s) ");
      WaitKeyWithClock();
      ClearRows(21, 23, 1, 80);

      if (KeyPressed == Esc) break;  // corrections stay in memory
      if (KeyPressed == "S") {
        LoadWorkArrays(record);
        ComputeHandicap(record);
        WriteRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
        WaitKeyWithClock();
        break;
      }
      if (!CorrectionPass(record)) return;
    }
  }
}
