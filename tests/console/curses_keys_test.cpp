/*
 * Checks how the input curses delivers becomes key strings: one byte for a typed character, or NUL
 * and a scan code for an extended key. The first tests take the lookups for key codes and typed
 * characters on their own. The decoder tests then feed streams of characters, key codes and pauses
 * through Decode, which collects the keys in order and fails if an escape is left open. The last
 * ones cover the Alt codes, the xterm sequences, the Esc delay and an Enter that follows an Esc.
 */
#include <curses.h>  // KEY_ constants only
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/curses_keys.h"
#include "console/keyboard.h"

namespace {

// The braces build the string from two characters, so the leading NUL is kept; taken as a C string
// it would end the text at once. Ext(72) is NUL and 72, the Up key.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
const std::string Unnamed = Ext(ScanUnnamed);

TEST(CursesKeys, KeyCodesGiveTheirPcKeyStrings) {
  struct Case { int Code; std::string Key; const char* Name; };
  const Case cases[] = {
      {KEY_UP, Ext(72), "Up"},          {KEY_DOWN, Ext(80), "Down"},
      {KEY_LEFT, Ext(75), "Left"},      {KEY_RIGHT, Ext(77), "Right"},
      {KEY_HOME, Ext(71), "Home"},      {KEY_END, Ext(79), "End"},
      {KEY_PPAGE, Ext(73), "PgUp"},     {KEY_NPAGE, Ext(81), "PgDn"},
      {KEY_IC, Ext(82), "Ins"},         {KEY_DC, Ext(83), "Del"},
      {KEY_A1, Ext(71), "keypad Home"}, {KEY_C3, Ext(81), "keypad PgDn"},
      {KEY_FIND, Ext(71), "Find"},      {KEY_SELECT, Ext(79), "Select"},
      {KEY_F(1), Ext(59), "F1"},        {KEY_F(5), Ext(63), "F5"},
      {KEY_F(10), Ext(68), "F10"},      {KEY_ENTER, "\r", "keypad Enter"},
      {KEY_BACKSPACE, "\b", "Backspace"},
      {KEY_F(12), Ext(134), "F12"},
      // Keys the table does not name are the unnamed extended key.
      {KEY_F(13), Unnamed, "F13 (Shift-F1 in xterm's terminfo)"},
      {KEY_F(20), Unnamed, "F20"},      {KEY_SLEFT, Unnamed, "Shift-Left"},
      {KEY_SNEXT, Unnamed, "Shift-PgDn"}, {KEY_MOUSE, Unnamed, "mouse"},
      {KEY_MAX + 37, Unnamed, "a code terminfo's extended keys get (Ctrl-PgDn)"},
      // A change of window size is no key at all.
      {KEY_RESIZE, "", "resize"},
  };
  for (const Case& c : cases) EXPECT_EQ(CursesKeyString(c.Code), c.Key) << c.Name;
}

// A code listed twice could give two answers for one key; insert reports false for the second.
TEST(CursesKeys, TableHasEachKeyCodeOnce) {
  std::set<int> seen;
  for (int i = 0; i < CursesKeyTableSize; ++i)
    EXPECT_TRUE(seen.insert(CursesKeyTable[i].KeyCode).second) << "key code " << CursesKeyTable[i].KeyCode;
}

TEST(CursesKeys, TypedCharactersGiveCodePage437Bytes) {
  struct Case { char32_t Ch; std::string Key; const char* Name; };
  // Byte 1 is reached two ways, by Ctrl-A and by the glyph U+263A. A typed 0x7F is Backspace,
  // while U+2302 converts to byte 0x7F and stays so; the test for DEL must therefore look at the
  // character, not at the converted byte.
  const Case cases[] = {
      {'\r', "\r", "CR"},          {'\n', "\r", "LF is Enter"},
      {0x7F, "\b", "DEL is Backspace"}, {'\b', "\b", "BS"},
      {0x1B, "\x1b", "Esc"},       {'\t', "\t", "Tab"},
      {0x01, "\x01", "Ctrl-A"},    {'a', "a", "a"},
      {' ', " ", "blank"},         {'~', "~", "tilde"},
      {0x00E9, "\x82", "e acute"}, {0x00FC, "\x81", "u umlaut"},
      {0x00A3, "\x9c", "pound"},   {0x00F1, "\xa4", "n tilde"},
      {0x2554, "\xc9", "box corner"}, {0x263A, "\x01", "smiley glyph"},
      {0x2302, "\x7f", "house glyph, not Backspace"},
      // No code page 437 byte: refused.
      {0x20AC, "", "euro"},        {0x4E2D, "", "CJK"},
      {0x0085, "", "C1 control"},  {0x1F600, "", "emoji"},
      {0, "", "NUL"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedCharKey(c.Ch), c.Key) << c.Name;
}

// One thing curses delivers, as the decoder gets it.
struct Event {
  // Pause stands for the escape delay running out with nothing new arriving.
  enum Kind { Char, Code, Pause } What;
  int Value;
};
Event C(int ch) { return {Event::Char, ch}; }
Event K(int code) { return {Event::Code, code}; }
const Event Pause{Event::Pause, 0};
std::vector<Event> Bytes(const std::string& bytes) {
  std::vector<Event> events;
  for (unsigned char b : bytes) events.push_back(C(b));
  return events;
}

// The keys the events make, as the terminal's key wait takes them: a held
// key first, then the next event.
std::vector<std::string> Decode(const std::vector<Event>& events) {
  KeyDecoder d;
  std::vector<std::string> keys;
  // One event can yield more than one key: Enter right after Esc gives both. Held keys are taken
  // until none is left before the next event goes in, which keeps the order.
  auto take = [&](const std::string& key) {
    if (!key.empty()) keys.push_back(key);
    for (std::string held = DecodeHeld(d); !held.empty(); held = DecodeHeld(d)) keys.push_back(held);
  };
  for (const Event& e : events) {
    switch (e.What) {
      case Event::Char: take(DecodeChar(d, static_cast<char32_t>(e.Value))); break;
      case Event::Code: take(DecodeKeyCode(d, e.Value)); break;
      case Event::Pause: take(DecodePause(d)); break;
    }
  }
  // A list that ends inside an escape therefore needs a closing Pause.
  EXPECT_FALSE(DecoderPending(d)) << "an escape is still under way at the end";
  return keys;
}

std::vector<Event> Then(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyDecoder, EveryKeyArrivesWholeAndNoSequenceAsText) {
  using Keys = std::vector<std::string>;
  const std::string esc = "\x1b";
  struct Case { std::vector<Event> In; Keys Out; const char* Name; };
  // Timing decides: 27, Pause, 'a' is Esc and then a, while 27, 'a' without the pause is Alt-a,
  // NUL and 30. A complete sequence with no name of its own, such as Esc [ 6 ; 5 ~, gives one
  // unnamed key and none of its characters. When a key code or Enter breaks into a sequence, the
  // sequence is dropped; a pause or a new escape turns it into an unnamed key.
  const Case cases[] = {
      {{C(27), Pause}, {esc}, "Esc alone"},
      {{C(27), Pause, C('a')}, {esc, "a"}, "Esc, then a after the delay"},
      {{C(27), C('a')}, {Ext(30)}, "Alt-a: one extended key, PC code 30"},
      {{C(27), C('Z')}, {Ext(44)}, "Alt-Shift-z as Alt-z"},
      {{C(27), C('5')}, {Ext(124)}, "Alt-5"},
      {{C(27), C('0')}, {Ext(129)}, "Alt-0"},
      {{C(27), C(0x7F)}, {Ext(14)}, "Alt-Backspace"},
      {{C(27), C(0xE9)}, {Unnamed}, "Alt with a letter the PC has no code for"},
      {{C(27), C('['), Pause}, {Ext(26)}, "Alt-[ (a sequence's start with nothing after it)"},
      {{C(27), C('O'), Pause}, {Ext(24)}, "Alt-Shift-o"},
      {{C(27), C(27), Pause}, {esc, esc}, "Esc Esc is two presses"},
      {{C(27), C('\r')}, {esc, "\r"}, "Esc and Enter together are both keys"},
      {{C(27), K(KEY_ENTER)}, {esc, "\r"}, "Esc and keypad Enter"},
      {{C(27), K(KEY_UP)}, {Unnamed}, "Alt-Up (Esc then the arrow's sequence)"},
      {{K(KEY_NPAGE)}, {Ext(81)}, "PgDn as curses reads it"},
      {Bytes("\x1b[6;5~"), {Unnamed}, "Ctrl-PgDn where terminfo lacks it"},
      {{K(KEY_MAX + 37)}, {Unnamed}, "Ctrl-PgDn where terminfo has it"},
      {Bytes("\x1b[1;2D"), {Unnamed}, "Shift-Left"},
      {Bytes("\x1b[1;5H"), {Unnamed}, "Ctrl-Home"},
      {Bytes("\x1b[1;2P"), {Unnamed}, "Shift-F1"},
      {{K(KEY_F(13))}, {Unnamed}, "Shift-F1 as curses reads it"},
      {{K(KEY_F(12))}, {Ext(134)}, "F12"},
      {{K(01234)}, {Unnamed}, "an unknown curses key code"},
      {Bytes("\x1bO5R"), {Unnamed}, "an old modified F3"},
      {Bytes("\x1b[200~x"), {Unnamed, "x"}, "a paste mark"},
      {{C(27), C('['), C('1'), Pause}, {Unnamed}, "a sequence cut short by the delay"},
      {Then(Bytes("\x1b[1"), Bytes("\x1b[6;2~")), {Unnamed, Unnamed}, "a sequence broken by the next"},
      {Then(Bytes("\x1b[1"), {K(KEY_NPAGE)}), {Ext(81)}, "a broken sequence is dropped, the key kept"},
      {Then(Bytes("\x1b[1"), Bytes("\ra")), {"\r", "a"}, "Enter after a broken sequence"},
      {{C('a'), C(0x20AC), C('b')}, {"a", "b"}, "a character code page 437 lacks gives nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.In), c.Out) << c.Name;
}

TEST(KeyDecoder, AnyStreamGivesOnlyWholeKeys) {
  // Random bytes, escapes and key codes, with pauses: every key is one byte
  // (never NUL) or NUL + scan code, and nothing stays pending after a pause.
  std::mt19937 random(1234);
  // Esc is listed three times, which makes broken and nested escapes frequent. The 14 entries
  // match pick < 14 below, so an added one needs that bound, the 14 after it and the % 16 raised
  // too. The fixed seed repeats the same streams on each run.
  const int pool[] = {27, 27, 27, '[', 'O', '1', ';', '5', '~', 'A', 'a', '\r', 0x7F, 0x20AC};
  for (int round = 0; round < 2000; ++round) {
    std::vector<Event> events;
    int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      unsigned pick = random() % 16;
      if (pick < 14) events.push_back(C(pool[pick]));
      else if (pick == 14) events.push_back(K(random() % 2 ? KEY_NPAGE : KEY_MAX + 5));
      else events.push_back(Pause);
    }
    // Without this, streams that end inside an escape would fail the pending check in Decode.
    events.push_back(Pause);
    for (const std::string& key : Decode(events)) {
      bool whole = (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
      EXPECT_TRUE(whole) << "round " << round;
    }
  }
}

TEST(KeyDecoder, TheAltCodesAreThePcKeyboardRows) {
  const std::pair<char, int> cases[] = {{'q', 16}, {'p', 25}, {']', 27}, {'a', 30}, {'l', 38}, {'`', 41},
                                        {'\\', 43}, {'z', 44}, {'m', 50}, {'/', 53}, {'1', 120},
                                        {'9', 128}, {'-', 130}, {'=', 131}, {'\t', 165}};
  for (auto [ch, scan] : cases) EXPECT_EQ(AltKey(ch), Ext(scan)) << "Alt " << ch;
  // Alt-Shift-z counts as Alt-z, but a shifted symbol is not folded in this way: ! does not give
  // the 120 of the 1 key.
  EXPECT_EQ(AltKey('!'), Unnamed);
}

TEST(KeyDecoder, XtermSequencesGiveTheKeysTheScreensUse) {
  struct Case { const char* Bytes; std::string Key; };
  const Case cases[] = {
      {"\x1b[5~", Ext(ScanPgUp)}, {"\x1b[6~", Ext(ScanPgDn)}, {"\x1b[H", Ext(ScanHome)},
      {"\x1bOH", Ext(ScanHome)},  {"\x1b[1~", Ext(ScanHome)}, {"\x1b[F", Ext(ScanEnd)},
      {"\x1bOF", Ext(ScanEnd)},   {"\x1b[4~", Ext(ScanEnd)},  {"\x1b[3~", Ext(ScanDel)},
      {"\x1b[2~", Ext(ScanIns)},  {"\x1b[A", Ext(ScanUp)},    {"\x1bOB", Ext(ScanDown)},
      {"\x1b[C", Ext(ScanRight)}, {"\x1bOD", Ext(ScanLeft)},  {"\x1b[24~", Ext(134)},
  };
  for (const Case& c : cases) {
    // Stays 0 if the table lacks the sequence. The loop has no break, so the last match would win;
    // the check for repeats below makes sure there is just one.
    int code = 0;
    for (int i = 0; i < XtermSequenceCount; ++i)
      if (std::string(XtermSequences[i].Bytes) == c.Bytes) code = XtermSequences[i].KeyCode;
    // The + 1 skips the Esc byte, so a failure message does not send a live sequence to the
    // terminal.
    EXPECT_EQ(CursesKeyString(code), c.Key) << c.Bytes + 1;
  }
  std::set<std::string> seen;
  for (int i = 0; i < XtermSequenceCount; ++i)
    EXPECT_TRUE(seen.insert(XtermSequences[i].Bytes).second) << XtermSequences[i].Bytes + 1 << " twice";
}

TEST(KeyDecoder, EscDelayFollowsTheEscdelayVariable) {
  struct Case { const char* Setting; int Ms; };
  // The whole setting must be digits for a number from 0 to 10000, ends included: 10000 is kept
  // and 10001 falls back to 100. A unit, a leading blank, a minus sign or a number of twenty
  // digits gives 100 as well.
  const Case cases[] = {
      {nullptr, 100}, {"", 100},     {"10", 10},   {"0", 0},      {"250", 250}, {"10000", 10000},
      {"10001", 100}, {"-5", 100},   {"abc", 100}, {"12ms", 100}, {" 10", 100}, {"99999999999999999999", 100},
  };
  // Streaming a null char pointer is undefined, hence the word for the unset case.
  for (const Case& c : cases) EXPECT_EQ(EscDelayMs(c.Setting), c.Ms) << (c.Setting ? c.Setting : "unset");
}

TEST(KeyDecoder, EnterWithinASecondOfAnEscAnswerBelongsToIt) {
  struct Case { std::string Key; long long EscAt, Now; bool Dropped; const char* Name; };
  // Times are in milliseconds, and -1 means no Esc. The limit is inclusive: 6000 - 5000 = 1000 is
  // dropped, 1001 is not. A negative difference, 4000 - 5000, does not count as recent, so a clock
  // set back does not swallow an Enter.
  const Case cases[] = {
      {"\r", 5000, 5000, true, "at once"},
      {"\r", 5000, 6000, true, "a second later"},
      {"\r", 5000, 6001, false, "after the second"},
      {"\r", -1, 5000, false, "no entry was answered by Esc"},
      {"\r", 5000, 4000, false, "a clock that went back"},
      {"x", 5000, 5100, false, "another key"},
      {"\x1b", 5000, 5100, false, "a second Esc"},
      {Ext(ScanPgDn), 5000, 5100, false, "an extended key"},
  };
  for (const Case& c : cases) EXPECT_EQ(EnterFollowsEsc(c.Key, c.EscAt, c.Now), c.Dropped) << c.Name;
}

}  // namespace
