#include "console/curses_keys.h"

#include <curses.h>  // KEY_ constants only: nothing here calls the library

#include "console/cp437.h"
#include "console/keyboard.h"

namespace {
// PC scan codes beyond the ones the screens name.
constexpr int ScanShiftTab = 15, ScanF11 = 133, ScanF12 = 134;
}  // namespace

const CursesKeyEntry CursesKeyTable[] = {
    {KEY_UP, true, ScanUp},
    {KEY_DOWN, true, ScanDown},
    {KEY_LEFT, true, ScanLeft},
    {KEY_RIGHT, true, ScanRight},
    {KEY_HOME, true, ScanHome},
    {KEY_END, true, ScanEnd},
    {KEY_PPAGE, true, ScanPgUp},
    {KEY_NPAGE, true, ScanPgDn},
    {KEY_IC, true, ScanIns},
    {KEY_DC, true, ScanDel},
    // The keypad's corners, and the Find/Select pair some terminals send
    // for Home and End.
    {KEY_A1, true, ScanHome},
    {KEY_A3, true, ScanPgUp},
    {KEY_C1, true, ScanEnd},
    {KEY_C3, true, ScanPgDn},
    {KEY_FIND, true, ScanHome},
    {KEY_SELECT, true, ScanEnd},
    {KEY_BTAB, true, ScanShiftTab},
    {KEY_F(1), true, ScanF1},
    {KEY_F(2), true, ScanF1 + 1},
    {KEY_F(3), true, ScanF1 + 2},
    {KEY_F(4), true, ScanF1 + 3},
    {KEY_F(5), true, ScanF1 + 4},
    {KEY_F(6), true, ScanF1 + 5},
    {KEY_F(7), true, ScanF1 + 6},
    {KEY_F(8), true, ScanF1 + 7},
    {KEY_F(9), true, ScanF1 + 8},
    {KEY_F(10), true, ScanF1 + 9},
    {KEY_F(11), true, ScanF11},
    {KEY_F(12), true, ScanF12},
    {KEY_ENTER, false, '\r'},
    {KEY_BACKSPACE, false, '\b'},
};
const int CursesKeyTableSize = sizeof CursesKeyTable / sizeof CursesKeyTable[0];

std::string CursesKeyString(int keyCode) {
  for (int i = 0; i < CursesKeyTableSize; ++i) {
    const CursesKeyEntry& e = CursesKeyTable[i];
    if (e.KeyCode != keyCode) continue;
    return e.Extended ? ScanKey(e.Code) : std::string(1, static_cast<char>(e.Code));
  }
  return "";
}

std::string TypedCharKey(char32_t ch) {
  // Terminals send Enter as CR or LF and Backspace as DEL or BS.
  if (ch == '\r' || ch == '\n') return "\r";
  if (ch == '\b' || ch == 0x7F) return "\b";
  // A lone NUL would read as the first half of an extended key.
  if (ch == 0) return "";
  if (ch < 0x20) return std::string(1, static_cast<char>(ch));
  int byte = UnicodeToCp437(ch);
  if (byte < 0) return "";
  return std::string(1, static_cast<char>(byte));
}
