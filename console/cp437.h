#pragma once
// Code page 437 is what the screen model, the records file and the printer
// line hold; Unicode appears only at the edges (terminal, printer file).
#include <string>
#include <string_view>

// The glyph of every byte, codes 0-31 and 127 included (0 shows as a blank).
extern const char32_t Cp437ToUnicode[256];

// The code page 437 byte for a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t ch);

std::string Utf8Encode(char32_t ch);
std::string Cp437ToUtf8(const std::string& bytes);
// Decodes the character that starts at text[i] (i < text.size()) and moves i
// past it. false for a malformed sequence (i then stands after the bytes
// looked at).
bool Utf8Next(std::string_view text, std::size_t& i, char32_t& ch);
// Reverse of Cp437ToUtf8 for text the tests write; characters without a
// code page 437 byte become '?'.
std::string Utf8ToCp437(const std::string& utf8);
