#include "cli/csv.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "console/cp437.h"

namespace {

// NUL shows as a blank on the screen; in a CSV field it needs a character of
// its own, or it would come back as a blank.
constexpr char32_t CsvNulSymbol = 0x2400;

bool CsvNeedsQuotes(const std::string& text) {
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

bool CsvLineEndAt(const std::string& t, std::size_t i) {
  return t[i] == '\n' || (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n');
}

// Moves the reader past the line end at its position (CR LF or LF).
void CsvPassLineEnd(CsvReader& reader) {
  reader.Pos += (*reader.Text)[reader.Pos] == '\r' ? 2 : 1;
  ++reader.Line;
}

// After a malformed field: on to the start of the next line.
void CsvSkipLine(CsvReader& reader) {
  const std::string& t = *reader.Text;
  const std::size_t end = t.find('\n', reader.Pos);
  if (end == std::string::npos) {
    reader.Pos = t.size();
    return;
  }
  reader.Pos = end + 1;
  ++reader.Line;
}

}  // namespace

void AppendCsvField(std::string& out, const std::string& text) {
  if (!CsvNeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvReal(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

std::string TenthsText(int tenths) {
  const long whole = tenths < 0 ? -static_cast<long>(tenths) : tenths;
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(whole / 10);
  text += '.';
  text += static_cast<char>('0' + whole % 10);
  return text;
}

std::string CsvText(const char* field, std::size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  std::string out;
  out.reserve(width);
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char b = static_cast<unsigned char>(field[i]);
    if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
    else out += Utf8Encode(b == 0 ? CsvNulSymbol : Cp437ToUnicode[b]);
  }
  return out;
}

bool CsvToCp437(const std::string& utf8, std::string& bytes, std::string& reason) {
  bytes.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x7F) {
      bytes += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t ch;
    if (!Utf8Next(utf8, i, ch)) {
      reason = "is not UTF-8 text";
      return false;
    }
    const int b = ch == CsvNulSymbol ? 0 : ch < 0x20 || ch == 0x7F ? -1 : UnicodeToCp437(ch);
    if (b < 0) {
      if (ch == '\n' || ch == '\r') {
        reason = "holds a line break, which a record cannot hold";
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
        reason = std::string("holds ") + code + ", which is not in code page 437";
      }
      return false;
    }
    bytes += static_cast<char>(b);
  }
  return true;
}

void StartCsv(CsvReader& reader, const std::string& text) {
  reader.Text = &text;
  reader.Pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  reader.Line = 1;
}

CsvRow NextCsvRow(CsvReader& reader, std::vector<std::string>& fields, int& line,
                  std::string& problem, int& problemField) {
  const std::string& t = *reader.Text;
  const std::size_t n = t.size();
  while (reader.Pos < n && CsvLineEndAt(t, reader.Pos)) CsvPassLineEnd(reader);
  if (reader.Pos >= n) return CsvRow::End;
  line = reader.Line;
  std::size_t count = 0;
  for (;;) {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    if (t[reader.Pos] == '"') {
      ++reader.Pos;
      for (;;) {
        std::size_t quote = t.find('"', reader.Pos);
        if (quote == std::string::npos) {
          problem = "a quoted field is not closed";
          problemField = static_cast<int>(count - 1);
          reader.Pos = n;
          fields.resize(count);
          return CsvRow::Bad;
        }
        for (std::size_t i = reader.Pos; i < quote; ++i) reader.Line += t[i] == '\n';
        field.append(t, reader.Pos, quote - reader.Pos);
        reader.Pos = quote + 1;
        if (reader.Pos < n && t[reader.Pos] == '"') {
          field += '"';
          ++reader.Pos;
          continue;
        }
        break;
      }
      if (reader.Pos < n && t[reader.Pos] != ',' && !CsvLineEndAt(t, reader.Pos)) {
        problem = "text after the closing quote";
        problemField = static_cast<int>(count - 1);
        CsvSkipLine(reader);
        fields.resize(count);
        return CsvRow::Bad;
      }
    } else {
      std::size_t end = reader.Pos;
      while (end < n && t[end] != ',' && t[end] != '\n' && t[end] != '\r' && t[end] != '"') ++end;
      if (end < n && (t[end] == '"' || (t[end] == '\r' && !CsvLineEndAt(t, end)))) {
        problem = t[end] == '"' ? "a quote in a field that is not in quotes"
                                : "a carriage return without a line feed";
        problemField = static_cast<int>(count - 1);
        CsvSkipLine(reader);
        fields.resize(count);
        return CsvRow::Bad;
      }
      field.assign(t, reader.Pos, end - reader.Pos);
      reader.Pos = end;
    }
    if (reader.Pos >= n) break;
    if (t[reader.Pos] == ',') {
      ++reader.Pos;
      if (reader.Pos >= n || CsvLineEndAt(t, reader.Pos)) {
        // A comma before the line end leaves one more, empty, field.
        if (count == fields.size()) fields.emplace_back();
        fields[count++].clear();
        if (reader.Pos < n) CsvPassLineEnd(reader);
        break;
      }
      continue;
    }
    CsvPassLineEnd(reader);
    break;
  }
  fields.resize(count);
  return CsvRow::Row;
}
