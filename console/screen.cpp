/*
 * Draws text into the one global Screen, a grid of bytes with a cursor; nothing here reaches a
 * terminal. The number printers format their value and end in PrintText, which places the bytes
 * and then applies the ending. PrintText and PutByte both leave the cursor at column 81 after a
 * full row and break the line only when another byte comes, so row 25 can be filled without
 * scrolling.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/forms.h"

// Starts zeroed, with the cursor at 0,0, which lies before the first cell: ResetScreenModel has to
// run before anything is printed.
ScreenModel Screen;

namespace {

void BlankRow(int row) { std::memset(Screen.Cells[row - 1], ' ', ScreenCols); }

// Cursor to column 1 of the next row; on row 25 the screen scrolls up.
void NewLine() {
  Screen.CursorCol = 1;
  if (Screen.CursorRow >= ScreenRows) {
    // The ranges overlap, hence memmove: rows 2 to 25 land on rows 1 to 24.
    std::memmove(Screen.Cells[0], Screen.Cells[1], sizeof Screen.Cells[0] * (ScreenRows - 1));
    BlankRow(ScreenRows);
    Screen.CursorRow = ScreenRows;
  } else {
    ++Screen.CursorRow;
  }
}

void ApplyEnding(Ending ending) {
  if (ending == Ending::EndLine) {
    NewLine();
  } else if (ending == Ending::NextZone) {
    int used = Screen.CursorCol - 1;
    int next = (used / 14 + 1) * 14 + 1;  // zones start at 1, 15, 29, ...
    // A zone needs its full 14 columns. From column 20 the cursor is padded to 29; from 60 the
    // next zone would be 71 to 84, so the line ends instead.
    if (next + 14 > ScreenCols + 1) {
      NewLine();
    } else {
      while (Screen.CursorCol < next) PutByte(' ');
    }
  }
}

}  // namespace

void ResetScreenModel() {
  for (int r = 1; r <= ScreenRows; ++r) BlankRow(r);
  Screen.CursorRow = 1;
  Screen.CursorCol = 1;
  Screen.CursorVisible = true;
  Screen.CursorFirst = 11;
  Screen.CursorLast = 13;
  Screen.TypingLine = false;
}

void Locate(int row, int col) {
  Screen.CursorRow = row < 1 ? 1 : (row > ScreenRows ? ScreenRows : row);
  Screen.CursorCol = col < 1 ? 1 : (col > ScreenCols ? ScreenCols : col);
}

void ClearScreen() {
  for (int r = 1; r <= ScreenRows; ++r) BlankRow(r);
  Screen.CursorRow = 1;
  Screen.CursorCol = 1;
}

void SetCursor(int first, int last) {
  Screen.CursorVisible = true;
  Screen.CursorFirst = first;
  Screen.CursorLast = last;
}

void HideCursor() { Screen.CursorVisible = false; }

void PutByte(unsigned char byte) {
  if (Screen.CursorCol > ScreenCols) NewLine();
  Screen.Cells[Screen.CursorRow - 1][Screen.CursorCol - 1] = byte;
  ++Screen.CursorCol;
}

void PrintText(const std::string& text, Ending ending) {
  int room = ScreenCols - (Screen.CursorCol - 1);
  if (static_cast<int>(text.size()) > room && Screen.CursorCol > 1) NewLine();
  // A row's worth at a time, placed as PutByte places each byte: every
  // screen is drawn through here.
  for (std::size_t at = 0; at < text.size();) {
    if (Screen.CursorCol > ScreenCols) NewLine();
    // At least 1, because a full row was ended just above, so the loop always advances.
    std::size_t n = std::min(text.size() - at, static_cast<std::size_t>(ScreenCols - Screen.CursorCol + 1));
    std::memcpy(&Screen.Cells[Screen.CursorRow - 1][Screen.CursorCol - 1], text.data() + at, n);
    Screen.CursorCol += static_cast<int>(n);
    at += n;
  }
  ApplyEnding(ending);
}

void PrintWhole(int16_t value, Ending ending) { PrintText(WholeForm(value), ending); }
void PrintReal(float value, Ending ending) { PrintText(RealForm(value), ending); }
void PrintFixed(float value, Ending ending) { PrintText(FixedForm(value), ending); }
void EndLine() { NewLine(); }

std::string ScreenRowBytes(int row) {
  if (row < 1 || row > ScreenRows) return std::string(ScreenCols, ' ');
  return std::string(reinterpret_cast<const char*>(Screen.Cells[row - 1]), ScreenCols);
}
