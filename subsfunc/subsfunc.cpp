#include "subsfunc/subsfunc.h"

#include <algorithm>
#include <chrono>

#include "console/forms.h"
#include "console/keyboard.h"
#include "console/printer.h"
#include "console/screen.h"
#include "console/system.h"
#include "shell/state.h"

namespace {

// Code page 437 box pieces.
const std::string DDownRight = "\xC9", DDownLeft = "\xBB", DUpRight = "\xC8",
                  DUpLeft = "\xBC", DHoriz = "\xCD", DVert = "\xBA",
                  DDownHoriz = "\xCB", DUpHoriz = "\xCA", DVertRight = "\xCC",
                  DVertLeft = "\xB9";
const std::string SDownRight = "\xDA", SDownLeft = "\xBF", SUpRight = "\xC0",
                  SUpLeft = "\xD9", SHoriz = "\xC4", SVert = "\xB3";
const char LightShade = '\xB0', FullBlock = '\xDB';

// Waits for a key no longer than this: the key waits wake only for keys and
// for the clock.
constexpr int LongWaitMs = 60000;
// A busy printer is looked at this often.
constexpr int PrinterWaitMs = 100;

void PutAt(int row, int col, const std::string& text, Ending ending = Ending::Continue) {
  Locate(row, col);
  PrintText(text, ending);
}

std::string Run(const std::string& piece, int count) {
  if (count <= 0) return "";
  // The box pieces are single bytes: filled at once, not appended one by one.
  if (piece.size() == 1) return std::string(static_cast<std::size_t>(count), piece[0]);
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

// A ring of one character around the rectangle's border.
void DrawRing(int top, int left, int bottom, int right, char piece) {
  std::string p(1, piece);
  PutAt(top, left, p);
  PutAt(top, right, p);
  PutAt(bottom, left, p);
  PutAt(bottom, right, p);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutAt(row, left, p);
    PutAt(row, right, p);
  }
  PutAt(top, left + 1, std::string(static_cast<std::size_t>(right - left - 1), piece));
  PutAt(bottom, left + 1, std::string(static_cast<std::size_t>(right - left - 1), piece));
}

// Milliseconds until the clock's next second, so the wait wakes once a second.
int MsToNextSecond() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<int>(1000 - ms % 1000) + 2;
}

void DrawClock() {
  std::string d = DateText();
  PutAt(2, 6, d.substr(0, 2) + "/" + d.substr(3, 2) + "/" + d.substr(8, 2), Ending::EndLine);
  PutAt(2, 68, TimeText(), Ending::EndLine);
}

}  // namespace

void CenterText(int16_t row, const std::string& text) {
  // A text wider than the screen starts at column 1 and is cut at column 80.
  if (text.size() > static_cast<std::size_t>(ScreenCols)) {
    PutAt(row, 1, text.substr(0, ScreenCols), Ending::EndLine);
    return;
  }
  int col = (ScreenCols - static_cast<int>(text.size())) / 2 + 1;
  PutAt(row, col, text, Ending::EndLine);
}

void ClearRows(int16_t firstRow, int16_t lastRow, int16_t column, int16_t width) {
  for (int row = firstRow; row <= lastRow; ++row) {
    PutAt(row, column, std::string(width > 0 ? static_cast<std::size_t>(width) : 0, ' '),
          Ending::EndLine);
  }
}

void ClearWorkArea() {
  ClearRows(4, 19, 2, 78);
  ClearRows(21, 23, 1, 80);
}

void DrawDoubleBox(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  PutAt(top, left, DDownRight);
  PutAt(top, right, DDownLeft);
  PutAt(bottom, left, DUpRight);
  PutAt(bottom, right, DUpLeft);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutAt(row, left, DVert);
    PutAt(row, right, DVert);
  }
  PutAt(top, left + 1, Run(DHoriz, right - left - 1), Ending::EndLine);
  PutAt(bottom, left + 1, Run(DHoriz, right - left - 1));
}

void DrawSingleBox(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  PutAt(top, left, SDownRight, Ending::EndLine);
  PutAt(top, right, SDownLeft, Ending::EndLine);
  PutAt(bottom, left, SUpRight, Ending::EndLine);
  PutAt(bottom, right, SUpLeft, Ending::EndLine);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutAt(row, left, SVert, Ending::EndLine);
    PutAt(row, right, SVert, Ending::EndLine);
  }
  PutAt(top, left + 1, Run(SHoriz, right - left - 1), Ending::EndLine);
  PutAt(bottom, left + 1, Run(SHoriz, right - left - 1), Ending::EndLine);
}

void DrawBannerBox(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  DrawDoubleBox(top, left, bottom, right);
  DrawRing(top - 1, left - 1, bottom + 1, right + 1, LightShade);
  DrawRing(top - 2, left - 2, bottom + 2, right + 2, FullBlock);
}

void DrawScreenFrame() {
  DrawDoubleBox(1, 1, 20, 80);
  PutAt(3, 2, Run(DHoriz, 78), Ending::EndLine);
  PutAt(3, 1, DVertRight);
  PutAt(3, 80, DVertLeft);
  PutAt(1, 16, DDownHoriz);
  PutAt(1, 65, DDownHoriz);
  PutAt(3, 16, DUpHoriz);
  PutAt(3, 65, DUpHoriz);
  PutAt(2, 16, DVert);
  PutAt(2, 65, DVert);
}

void ShowMessage(const std::string& text) {
  Tone(100, 12);
  ClearRows(21, 23, 1, 80);
  DrawSingleBox(21, 10, 23, 71);
  CenterText(22, text);
  CenterText(23, " Press any key to continue ");
  WaitAnyKey();
  ClearRows(21, 23, 1, 80);
}

void ShowNumberRangeMessage() {
  Bell();
  CenterText(22, " You must enter a number between 1 and 20 ");
  CenterText(23, "        Press any key to continue         ");
  WaitAnyKey();
  ClearRows(22, 23, 1, 80);
  PutAt(8, 7, std::string(30, ' '), Ending::EndLine);
}

void WaitAnyKey() {
  HideCursor();
  std::string key;
  while (key.empty()) key = WaitForKey(LongWaitMs);
}

void WaitKeyWithClock() {
  HideCursor();
  // Drawn before the first look too, so a screen is never shown with an
  // empty title bar.
  DrawClock();
  std::string key = InKey();
  DrawClock();
  while (key.empty()) {
    key = WaitForKey(MsToNextSecond());
    DrawClock();
  }
  // Upper-casing is for letters: the scan code of an extended key stays as
  // it is (Alt-1 is NUL 120, which upper-cased would be another key).
  KeyPressed = key[0] == '\0' ? key : UpperCase(key);
}

void FinishPrintJob() {
  ScreenModel before = Screen;
  int waits = 0;
  while (!PrinterJobFinish()) {
    // Shown from the second wait on: a command that ends at once (lp hands
    // the job to its queue) does not flash it.
    if (++waits == 2) {
      HideCursor();
      const std::string hint = " to finish. Press <Esc> to abandon the job.";
      std::string name = PrinterDestinationName();
      std::size_t room = ScreenCols - std::string("Waiting for ").size() - hint.size();
      if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
      CenterText(22, "Waiting for " + name + hint);
    }
    DrawClock();
    std::string key = WaitForKey(std::min(PrinterWaitMs, MsToNextSecond()));
    if (key == Esc) PrinterAbandonJob();
  }
  if (waits > 0) Screen = before;
  if (std::string failure; !PrinterJobDelivered(&failure)) ShowMessage(failure);
}
