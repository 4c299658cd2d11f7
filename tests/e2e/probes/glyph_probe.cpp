// Shows every code page 437 byte on the real terminal, then the cursor, one
// step per key; tests/e2e/terminal_test.sh reads the pane after each step.
#include "console/platform.h"
#include "console/screen.h"

int main() {
  ResetScreenModel();
  PlatformOpen();
  // Rows 1-4: bytes 0-255, 64 a row. The bottom right cell gets one too.
  for (int b = 0; b < 256; ++b) Screen.Cells[b / 64][b % 64] = static_cast<unsigned char>(b);
  Screen.Cells[ScreenRows - 1][ScreenCols - 1] = 'Z';
  HideCursor();
  PlatformShow();
  PlatformWaitKey(-1);
  // A full row leaves the cursor at column 81; it shows on column 80.
  SetCursor(0, 13);
  Locate(25, 80);
  Screen.CursorCol = 81;
  PlatformShow();
  PlatformWaitKey(-1);
  PlatformClose();
  return 0;
}
