#pragma once
// The screen model: 25 x 80 cells of code page 437 bytes plus the cursor, and
// the output services every screen is drawn with. Positions count from 1.
#include <cstdint>
#include <string>

constexpr int ScreenRows = 25;
constexpr int ScreenCols = 80;

struct ScreenModel {
  unsigned char Cells[ScreenRows][ScreenCols];  // [row-1][col-1]
  int CursorRow;        // 1..25
  int CursorCol;        // 1..81; 81 means the row is full and the next byte wraps
  bool CursorVisible;   // the state set by SetCursor/HideCursor
  int CursorFirst;      // shape: first and last scan line of the cell
  int CursorLast;
  bool TypingLine;      // a line entry is in progress: the cursor shows regardless
};
extern ScreenModel Screen;

// Blank screen, cursor at 1,1, visible as a low bar.
void ResetScreenModel();

// Cursor moves and screen state.
void Locate(int row, int col);   // out-of-range values are pulled into the screen
void ClearScreen();
void SetCursor(int first, int last);  // visible with this shape
void HideCursor();

// What follows an output item.
enum class Ending { Continue, EndLine, NextZone };

// Output items to the screen. Before an item is written, if it does not fit in
// what is left of the row and the cursor is not at column 1, the line is ended
// first. Ending a line on row 25 scrolls the screen up one row.
void PrintText(const std::string& text, Ending ending = Ending::EndLine);
void PrintWhole(int16_t value, Ending ending = Ending::EndLine);
void PrintReal(float value, Ending ending = Ending::EndLine);
void PrintFixed(float value, Ending ending = Ending::EndLine);   // "##.#"
void EndLine();

// Writes one byte at the cursor and advances it (wrapping at column 80),
// without the fit rule. Used by the line editor.
void PutByte(unsigned char byte);

// Row r (1..25) of the model as its 80 bytes.
std::string ScreenRowBytes(int row);
