#pragma once
// What the terminal's key reader delivers, turned into the program's key
// strings. Kept apart from the terminal code and free of curses calls, so it
// links without the curses library and can be tested as a table.
#include <string>

// A lone Esc counts as the Esc key once this long has passed without the rest
// of an escape sequence.
constexpr int EscDelayMs = 25;

// One row of the key table: a curses key code (KEY_...) and its key string,
// NUL + PC scan code when Extended, else the one byte Code.
struct CursesKeyEntry {
  int KeyCode;
  bool Extended;
  int Code;
};
extern const CursesKeyEntry CursesKeyTable[];
extern const int CursesKeyTableSize;

// The key string of a curses key code; "" for keys the program has no use for.
std::string CursesKeyString(int keyCode);

// The key string of a typed character: Enter as "\r", Backspace as "\b",
// any other character as its code page 437 byte; "" when code page 437 has no
// such character (the caller refuses it).
std::string TypedCharKey(char32_t ch);
