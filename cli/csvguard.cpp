#include "cli/csvguard.h"

#include <cstring>

bool CsvGuardedText(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\'');
  if (first == std::string_view::npos) return false;
  switch (text[first]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
      return true;
    default:
      return false;
  }
}

std::string_view CsvUnguardedField(std::string_view field) {
  // Past the quote the text must still be one the export guards: "'Twas"
  // is read as it is.
  if (!field.empty() && field[0] == '\'' && CsvGuardedText(field)) field.remove_prefix(1);
  return field;
}

void AppendCsvGuardedField(std::string& out, std::string_view text) {
  if (!CsvGuardedText(text)) {
    AppendCsvField(out, std::string(text));
    return;
  }
  AppendQuotedCsvField(out, text, "'");
}

char* PutCsvGuardedText(char* p, const char* field, std::size_t width) {
  char* const end = PutCsvText(p, field, width);
  // Judged on the field as written, where a tab or CR byte of the record is
  // its glyph. A written field that begins with a double quote is quoted (a
  // text holding one always is).
  const bool quoted = end > p && *p == '"';
  char* const text = p + quoted;
  if (!CsvGuardedText(std::string_view(text, static_cast<std::size_t>(end - text)))) return end;
  const std::size_t shift = quoted ? 1 : 2;
  std::memmove(text + shift, text, static_cast<std::size_t>(end - text));
  p[0] = '"';
  p[1] = '\'';
  char* out = end + shift;
  if (!quoted) *out++ = '"';
  return out;
}
