#pragma once
// CSV for the commands, as RFC 4180 has it: comma-separated fields, a field
// quoted when it holds a comma, a quote or a line break, quotes doubled,
// lines ended by carriage return and line feed; the text is UTF-8.
#include <cstddef>
#include <string>
#include <vector>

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
// the symbol U+2400), so CsvToCp437 gives back the same bytes.
std::string CsvText(const char* field, std::size_t width);
// The reverse: false, with the reason, for text that is not UTF-8 or holds a
// character code page 437 does not have.
bool CsvToCp437(const std::string& utf8, std::string& bytes, std::string& reason);

// Reading, row by row. A UTF-8 byte order mark at the start is skipped; a
// line may end with CR LF or LF alone; a quoted field may hold line breaks;
// empty lines are skipped.
struct CsvReader {
  const std::string* Text;
  std::size_t Pos;
  int Line;        // the line Pos is on, from 1
};
void StartCsv(CsvReader& reader, const std::string& text);

enum class CsvRow { Row, End, Bad };
// Reads the next row into fields; line is the line the row starts on. Bad:
// the row is malformed; problem says why, problemField (from 0) is the field
// it is in, and the reader has gone on to the next line.
CsvRow NextCsvRow(CsvReader& reader, std::vector<std::string>& fields, int& line,
                  std::string& problem, int& problemField);
