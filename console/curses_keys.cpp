#include "console/curses_keys.h"

#include <curses.h>  // KEY_ constants only: nothing here calls the library

#include "console/cp437.h"
#include "console/keyboard.h"

namespace {
// PC scan codes beyond the ones the screens name.
constexpr int ScanShiftTab = 15, ScanF11 = 133, ScanF12 = 134;
// Above this an ESCDELAY is taken for a mistake: every Esc would hang.
constexpr int LongestEscDelayMs = 10000;
const std::string EscKey("\x1b", 1);
const std::string EnterKey("\r", 1);
}  // namespace

int EscDelayMs(const char* escdelaySetting) {
  if (escdelaySetting == nullptr || *escdelaySetting == '\0') return DefaultEscDelayMs;
  long ms = 0;
  for (const char* p = escdelaySetting; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return DefaultEscDelayMs;
    ms = ms * 10 + (*p - '0');
    if (ms > LongestEscDelayMs) return DefaultEscDelayMs;
  }
  return static_cast<int>(ms);
}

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
  if (keyCode == KEY_RESIZE) return "";
  return ScanKey(ScanUnnamed);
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

const CursesSequence XtermSequences[] = {
    {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},  {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},  {"\x1bOH", KEY_HOME},  {"\x1b[1~", KEY_HOME}, {"\x1b[7~", KEY_HOME},
    {"\x1b[F", KEY_END},   {"\x1bOF", KEY_END},   {"\x1b[4~", KEY_END},  {"\x1b[8~", KEY_END},
    {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
    {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},
    {"\x1bOP", KEY_F(1)},  {"\x1bOQ", KEY_F(2)},  {"\x1bOR", KEY_F(3)},  {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
    {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)}, {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)},
    {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)}, {"\x1b[24~", KEY_F(12)},
};
const int XtermSequenceCount = sizeof XtermSequences / sizeof XtermSequences[0];

std::string AltKey(char32_t ch) {
  // The PC's Alt codes follow the keyboard's rows.
  static const char* const Rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const int RowStart[] = {16, 30, 43};
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (int r = 0; r < 3; ++r)
    for (int i = 0; Rows[r][i] != '\0'; ++i)
      if (ch == static_cast<unsigned char>(Rows[r][i])) return ScanKey(RowStart[r] + i);
  if (ch >= '1' && ch <= '9') return ScanKey(120 + static_cast<int>(ch - '1'));
  switch (ch) {
    case '0': return ScanKey(129);
    case '-': return ScanKey(130);
    case '=': return ScanKey(131);
    case '\t': return ScanKey(165);
    case '\b': case 0x7F: return ScanKey(14);
    default: return ScanKey(ScanUnnamed);
  }
}

std::string DecodeChar(KeyDecoder& decoder, char32_t ch) {
  switch (decoder.Stage) {
    case EscStage::None:
    case EscStage::EnterHeld:  // the caller takes a held key before reading on
      if (ch == 0x1B) {
        decoder.Stage = EscStage::AfterEsc;
        return "";
      }
      return TypedCharKey(ch);
    case EscStage::AfterEsc:
      // Esc Esc is two Escs: a second press, not Alt-Esc.
      if (ch == 0x1B) return EscKey;
      if (ch == '[' || ch == 'O') {
        decoder.Stage = EscStage::InSequence;
        decoder.Introducer = ch;
        decoder.Length = 0;
        return "";
      }
      // Esc and Enter, however fast, are the two keys the screens ask for.
      if (TypedCharKey(ch) == EnterKey) {
        decoder.Stage = EscStage::EnterHeld;
        return EscKey;
      }
      decoder.Stage = EscStage::None;
      return AltKey(ch);
    case EscStage::InSequence:
      if (ch >= 0x20 && ch <= 0x3F) {
        ++decoder.Length;  // parameters and intermediates
        return "";
      }
      if (ch >= 0x40 && ch <= 0x7E) {
        decoder.Stage = EscStage::None;
        return ScanKey(ScanUnnamed);
      }
      if (ch == 0x1B) {
        std::string cut = DecodePause(decoder);
        decoder.Stage = EscStage::AfterEsc;
        return cut;
      }
      // A sequence broken off by anything else was no key: what broke it is.
      decoder.Stage = EscStage::None;
      return TypedCharKey(ch);
  }
  return "";
}

std::string DecodeKeyCode(KeyDecoder& decoder, int keyCode) {
  EscStage stage = decoder.Stage;
  decoder.Stage = EscStage::None;
  std::string key = CursesKeyString(keyCode);
  if (stage != EscStage::AfterEsc) return key;
  if (key == EnterKey) {
    decoder.Stage = EscStage::EnterHeld;
    return EscKey;
  }
  return ScanKey(ScanUnnamed);  // Alt with a key
}

std::string DecodePause(KeyDecoder& decoder) {
  EscStage stage = decoder.Stage;
  decoder.Stage = EscStage::None;
  switch (stage) {
    case EscStage::AfterEsc: return EscKey;
    case EscStage::InSequence: return decoder.Length == 0 ? AltKey(decoder.Introducer) : ScanKey(ScanUnnamed);
    case EscStage::EnterHeld: return EnterKey;
    case EscStage::None: break;
  }
  return "";
}

std::string DecodeHeld(KeyDecoder& decoder) {
  if (decoder.Stage != EscStage::EnterHeld) return "";
  decoder.Stage = EscStage::None;
  return EnterKey;
}

bool DecoderPending(const KeyDecoder& decoder) {
  return decoder.Stage == EscStage::AfterEsc || decoder.Stage == EscStage::InSequence;
}
