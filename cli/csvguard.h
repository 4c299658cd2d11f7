#pragma once
// The export's guard against spreadsheet formulas. A spreadsheet opening a
// CSV evaluates a field that begins with = + - @, a tab or a carriage
// return: a start date "=1+1" would show 2, and a name could run a formula
// on the secretary's machine. Such a text is written with a single quote
// before it, in a quoted field (OWASP's advice for CSV): a spreadsheet shows
// it as text. So that import gives back exactly what was exported, a text
// that already begins with quotes and then one of those characters gets one
// more quote too, and import takes one quote off a field that begins with a
// quote and, past its quotes, one of those characters. Nothing else changes:
// no text a spreadsheet takes as plain text, and no number.
#include <cstddef>
#include <string>
#include <string_view>

#include "cli/csv.h"

// True for a text (UTF-8) that, past any single quotes it begins with,
// begins with a character a spreadsheet starts a formula with: the texts
// written with one more quote.
bool CsvGuardedText(std::string_view text);
// A text field as read: one leading quote taken off a guarded text.
std::string_view CsvUnguardedField(std::string_view field);

// AppendCsvField with the guard, for the texts a user typed that the other
// CSV the program writes holds (names, key names, courses and tees).
void AppendCsvGuardedField(std::string& out, std::string_view text);

// PutCsvText with the guard: one byte more at most.
constexpr std::size_t CsvGuardedTextRoom(std::size_t width) { return CsvTextRoom(width) + 1; }
char* PutCsvGuardedText(char* p, const char* field, std::size_t width);
