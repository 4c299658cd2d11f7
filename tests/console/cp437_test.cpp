/*
 * Checks the table and functions that turn code page 437 bytes into Unicode and UTF-8 and back. A
 * hand-picked list pins bytes to their exact characters; the loops then take in all 256 bytes, a
 * check that a table with two entries swapped could pass on its own. Byte 0 and characters the
 * code page lacks are the exceptions to the round trip.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace {

struct Glyph { int Byte; char32_t Ch; const char* Name; };
const Glyph Glyphs[] = {
    {201, 0x2554, "double down and right"}, {187, 0x2557, "double down and left"},
    {200, 0x255A, "double up and right"},   {188, 0x255D, "double up and left"},
    {205, 0x2550, "double horizontal"},     {186, 0x2551, "double vertical"},
    {203, 0x2566, "double down and horizontal"}, {202, 0x2569, "double up and horizontal"},
    {204, 0x2560, "double vertical and right"},  {185, 0x2563, "double vertical and left"},
    {218, 0x250C, "light down and right"},  {217, 0x2518, "light up and left"},
    {196, 0x2500, "light horizontal"},      {179, 0x2502, "light vertical"},
    {176, 0x2591, "light shade"},           {219, 0x2588, "full block"},
    {1, 0x263A, "smiley"},                  {13, 0x266A, "note"},
    {27, 0x2190, "left arrow"},             {127, 0x2302, "house"},
    {130, 0x00E9, "e acute"},               {129, 0x00FC, "u umlaut"},
    {156, 0x00A3, "pound sign"},            {225, 0x00DF, "sharp s"},
    {'A', 'A', "A"},
};

TEST(Cp437, GlyphsBothWays) {
  for (const Glyph& g : Glyphs) {
    EXPECT_EQ(Cp437ToUnicode[g.Byte], g.Ch) << g.Name;
    EXPECT_EQ(UnicodeToCp437(g.Ch), g.Byte) << g.Name;
  }
}

// Every byte must reach the terminal as a printable glyph, and a glyph read
// back must give the same byte: no control codes, no two bytes alike.
TEST(Cp437, EveryByteIsAPrintableGlyphThatMapsBack) {
  // Starts at 1 because byte 0 is shown as a blank, the glyph of byte 32, and so cannot map back
  // to itself.
  for (int b = 1; b < 256; ++b) {
    char32_t ch = Cp437ToUnicode[b];
    EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << "byte " << b << " is a control code";
    EXPECT_EQ(UnicodeToCp437(ch), b) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode[0], U' ');
}

// Each byte of a text becomes its own glyph, whatever bytes are around it.
TEST(Cp437, EveryByteOfATextBecomesItsGlyph) {
  std::string all, expected;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    expected += Utf8Encode(Cp437ToUnicode[b]);
  }
  EXPECT_EQ(Cp437ToUtf8(all), expected);
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x7f
  // would run on into c and d.
  EXPECT_EQ(Cp437ToUtf8("ab\x7f" "cd"), "ab⌂cd");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Cp437, Utf8BothWays) {
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "╔═╗");
  EXPECT_EQ(Cp437ToUtf8("caf\x82 \x9c" "5"), "café £5");
  EXPECT_EQ(Utf8ToCp437("╚═╝ café £5"), "\xc8\xcd\xbc caf\x82 \x9c" "5");
  // The euro sign is three bytes in UTF-8 but one character, so it gives one question mark.
  EXPECT_EQ(Utf8ToCp437("5€"), "5?");
}

}  // namespace
