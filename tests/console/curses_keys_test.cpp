#include <curses.h>  // KEY_ constants only
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/curses_keys.h"

namespace {

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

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
      // Keys the program has no use for give nothing.
      {KEY_MOUSE, "", "mouse"},         {KEY_F(20), "", "F20"},
      {KEY_RESIZE, "", "resize"},
  };
  for (const Case& c : cases) EXPECT_EQ(CursesKeyString(c.Code), c.Key) << c.Name;
}

TEST(CursesKeys, TableHasEachKeyCodeOnce) {
  std::set<int> seen;
  for (int i = 0; i < CursesKeyTableSize; ++i)
    EXPECT_TRUE(seen.insert(CursesKeyTable[i].KeyCode).second) << "key code " << CursesKeyTable[i].KeyCode;
}

TEST(CursesKeys, TypedCharactersGiveCodePage437Bytes) {
  struct Case { char32_t Ch; std::string Key; const char* Name; };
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

}  // namespace
