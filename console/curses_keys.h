#pragma once
// What the terminal's key reader delivers, turned into the program's key
// strings. Kept apart from the terminal code and free of curses calls, so it
// links without the curses library and can be tested as a table.
#include <string>

// How long a lone Esc waits for the rest of an escape sequence: ncurses'
// convention, the ESCDELAY variable in milliseconds (0 to 10000) when it is
// set and sensible, else DefaultEscDelayMs. A sequence whose bytes come at
// most this far apart is read as its key.
constexpr int DefaultEscDelayMs = 100;
int EscDelayMs(const char* escdelaySetting);

// One row of the key table: a curses key code (KEY_...) and its key string,
// NUL + PC scan code when Extended, else the one byte Code.
struct CursesKeyEntry {
  int KeyCode;
  bool Extended;
  int Code;
};
extern const CursesKeyEntry CursesKeyTable[];
extern const int CursesKeyTableSize;

// The key string of a curses key code. A code the table does not name is the
// unnamed extended key; only KEY_RESIZE, a change of window, is no key ("").
std::string CursesKeyString(int keyCode);

// The key string of a typed character: Enter as "\r", Backspace as "\b",
// any other character as its code page 437 byte; "" when code page 437 has no
// such character (the caller refuses it).
std::string TypedCharKey(char32_t ch);

// The sequences xterm-style terminals send for the keys the screens use, each
// with the curses key code it stands for. The terminal code defines those its
// terminfo entry lacks, so vt100, linux and screen page with PgDn as well.
struct CursesSequence {
  const char* Bytes;
  int KeyCode;
};
extern const CursesSequence XtermSequences[];
extern const int XtermSequenceCount;

// The key string of Alt with a character (what a terminal sends as Esc and
// the character): the PC's Alt scan code where it has one (Alt-A is NUL 30),
// else the unnamed extended key.
std::string AltKey(char32_t ch);

// Turns what curses delivers into keys. curses already reads the sequences
// it knows; the decoder makes the rest whole keys: Esc followed by a character
// within the Esc delay is Alt with it, any other escape sequence is one
// unnamed extended key, never stray characters. Esc followed by Esc or Enter
// stays two keys, however fast: a second press, and the Esc and then Enter
// the screens ask for.
//
// Each Decode... takes one thing curses delivered and returns the key it
// completes ("" when none is complete yet, or for a character code page 437
// lacks). DecodePause tells the decoder that the Esc delay passed with
// nothing more. DecodeHeld gives a key that an event completed together with
// another one; the caller takes it before reading anything more.
enum class EscStage { None, AfterEsc, InSequence, EnterHeld };
struct KeyDecoder {
  EscStage Stage = EscStage::None;
  char32_t Introducer = 0;   // '[' or 'O', inside a sequence
  int Length = 0;            // bytes after the introducer
};
std::string DecodeChar(KeyDecoder& decoder, char32_t ch);
std::string DecodeKeyCode(KeyDecoder& decoder, int keyCode);
std::string DecodePause(KeyDecoder& decoder);
std::string DecodeHeld(KeyDecoder& decoder);
// True while an escape has begun and its key is not known yet.
bool DecoderPending(const KeyDecoder& decoder);
