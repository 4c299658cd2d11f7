#pragma once
// CSV for the commands, as RFC 4180 has it: comma-separated fields, a field
// quoted when it holds a comma, a quote or a line break, quotes doubled,
// lines ended by carriage return and line feed; the text is UTF-8.
#include <cstddef>
#include <string>

constexpr const char* CsvLineEnd = "\r\n";

// Appends text (UTF-8) as one field, quoted only when it must be.
void AppendCsvField(std::string& out, const std::string& text);
// Appends the shortest decimal that reads back to the same single-precision
// bits (std::to_chars); NaN as "nan", the infinities as "inf" and "-inf".
void AppendCsvReal(std::string& out, float value);
// A value held in tenths, with one decimal: 123 is "12.3", -5 is "-0.5".
std::string TenthsText(int tenths);

// A code page 437 text field as UTF-8, its trailing blanks removed. Every
// byte becomes a character of its own (the control codes their glyphs, NUL
// the symbol U+2400).
std::string CsvText(const char* field, std::size_t width);
