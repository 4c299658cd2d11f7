#pragma once
// The fixed number forms, text services and the conversion of typed entries.
// Pure functions: no screen, no platform.
#include <cstddef>
#include <cstdint>
#include <string>

// Output forms. Whole: sign or blank, digits, one blank (" 5 ", "-12 ").
std::string WholeForm(int16_t value);
// Real: sign or blank, at most 7 significant digits, no trailing zeros, no
// zero before the point, exponent form when more than 7 digit places would be
// needed; then one blank (" 71.5 ", " .25 ", " 1.234568E+07 ").
std::string RealForm(float value);
// The real form without the blanks ("71.5", "-2", ".25").
std::string RealDigits(float value);
// "##.#": four characters, one decimal, right-aligned; "%" and the whole value
// when it does not fit (" 5.0", "-2.5", "%100.0").
std::string FixedForm(float value);

// Whole number to text: sign or blank, digits, no trailing blank (" 7", "-3").
std::string WholeToText(int16_t value);
// Text to number: leading blanks skipped, the longest leading number (sign,
// digits, point; no exponent); 0 when there is none.
double TextToNumber(const std::string& text);
// a-z to A-Z, every other byte unchanged.
std::string UpperCase(const std::string& text);
// Trailing blanks removed.
std::string TrimRight(const std::string& text);
std::string TrimLeft(const std::string& text);

// Rounds to the nearest whole number, halves to even. False (and out
// untouched) for NaN, infinities and values outside -32768..32767.
bool RoundToInt16(double value, int16_t& out);
// The same, but never fails: NaN gives 0, values beyond the range give the
// nearest end of it.
int16_t RoundToInt16Clamped(double value);

// Conversion of a typed entry line.
enum class EntryResult { Ok, Redo, Overflow };
EntryResult ConvertText(const std::string& line, std::string& out);
EntryResult ConvertWhole(const std::string& line, int16_t& out);
EntryResult ConvertReal(const std::string& line, float& out);

// A delimited line built in place: each item is appended to line with the
// comma that follows it, texts in double quotes, numbers without blanks;
// EndDelimitedLine drops the last comma and ends the line with carriage
// return and line feed. line may already hold whole lines before this one.
void AddDelimText(std::string& line, const char* text, std::size_t size);
void AddDelimWhole(std::string& line, int16_t value);
void AddDelimReal(std::string& line, float value);
void EndDelimitedLine(std::string& line);
