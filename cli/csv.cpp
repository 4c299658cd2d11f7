#include "cli/csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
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

// The UTF-8 of one code page 437 byte, at most three bytes.
struct CsvGlyph {
  char Bytes[3];
  unsigned char Size;
};

char* CsvPutByte(char* p, unsigned char b) {
  static const auto glyphs = [] {
    std::array<CsvGlyph, 256> table{};
    for (int c = 0; c < 256; ++c) {
      const std::string utf8 = Utf8Encode(c == 0 ? CsvNulSymbol : Cp437ToUnicode[c]);
      table[c].Size = static_cast<unsigned char>(utf8.size());
      std::copy(utf8.begin(), utf8.end(), table[c].Bytes);
    }
    return table;
  }();
  if (b >= 0x20 && b < 0x7F) {
    *p = static_cast<char>(b);
    return p + 1;
  }
  return std::copy_n(glyphs[b].Bytes, glyphs[b].Size, p);
}

// The bytes that end an unquoted field (or make it malformed).
const auto CsvStops = [] {
  std::array<bool, 256> stops{};
  stops[','] = stops['\n'] = stops['\r'] = stops['"'] = stops['\0'] = true;
  return stops;
}();

bool CsvLineEndAt(std::string_view t, std::size_t i) {
  return t[i] == '\n' || (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n');
}

// Moves the reader past the line end at its position (CR LF or LF).
void CsvPassLineEnd(CsvReader& reader) {
  reader.Pos += reader.Text[reader.Pos] == '\r' ? 2 : 1;
  ++reader.Line;
}

// After a malformed field: on to the start of the next line.
void CsvSkipLine(CsvReader& reader) {
  const std::string_view t = reader.Text;
  const std::size_t end = t.find('\n', reader.Pos);
  if (end == std::string_view::npos || end >= reader.End) {
    reader.Pos = reader.End;
    return;
  }
  reader.Pos = end + 1;
  ++reader.Line;
}

}  // namespace

void AppendCsvField(std::string& out, const std::string& text) {
  if (CsvNeedsQuotes(text)) AppendQuotedCsvField(out, text);
  else out += text;
}

void AppendQuotedCsvField(std::string& out, std::string_view text, const char* lead) {
  out += '"';
  out += lead;
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

char* PutCsvReal(char* p, float value) {
  if (std::isnan(value)) return std::copy_n("nan", 3, p);
  if (std::isinf(value)) return value < 0 ? std::copy_n("-inf", 4, p) : std::copy_n("inf", 3, p);
  // Most ratings, slopes and handicaps typed are whole or have one decimal.
  // Where the float spacing is below a tenth, a one-decimal text that reads
  // back to the value is the only one of its length and the shortest:
  // what std::to_chars would write, without its general search.
  const float magnitude = std::fabs(value);
  if (magnitude >= 0.1f && magnitude < 100000.0f) {
    // The nearest number of tenths (below 10^6: the conversion is defined).
    const int tenths = static_cast<int>(static_cast<double>(magnitude) * 10.0 + 0.5);
    // Both exact in single, so the quotient is the correctly rounded n / 10.
    if (static_cast<float>(tenths) / 10.0f == magnitude) {
      if (std::signbit(value)) *p++ = '-';
      p = std::to_chars(p, p + 8, tenths / 10).ptr;
      if (tenths % 10 != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + tenths % 10);
      }
      return p;
    }
  }
  return std::to_chars(p, p + CsvRealRoom, value).ptr;
}

void AppendCsvReal(std::string& out, float value) {
  char buf[CsvRealRoom];
  out.append(buf, PutCsvReal(buf, value));
}

std::string CsvRealText(float value) {
  std::string text;
  AppendCsvReal(text, value);
  return text;
}

std::errc ReadCsvReal(const char* first, const char* last, float& value) {
  if (last - first > 1 && *first == '+' && first[1] != '-') ++first;
  // A plain decimal of at most seven digits: the digits and the power of ten
  // are exact in single, so the quotient is the correctly rounded value, the
  // one std::from_chars finds.
  const char* p = first;
  const bool negative = p < last && *p == '-';
  p += negative;
  if (last - p >= 1 && last - p <= 8) {
    int digits = 0, decimals = 0;
    bool point = false, plain = true;
    int32_t number = 0;
    for (; p < last; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
      const bool isDigit = digit < 10;
      const bool isPoint = *p == '.';
      plain = plain && (isDigit || (isPoint && !point));
      number = isDigit ? number * 10 + static_cast<int32_t>(digit) : number;
      digits += isDigit;
      decimals += isDigit && point;
      point = point || isPoint;
    }
    if (plain && digits >= 1 && digits <= 7) {
      static const float powers[8] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
      const float magnitude = static_cast<float>(number) / powers[decimals];
      value = negative ? -magnitude : magnitude;
      return std::errc();
    }
  }
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc() && result.ptr != last) return std::errc::invalid_argument;
  return result.ec;
}

namespace {

// "00" "01" ... "99".
const auto DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* PutPair(char* p, unsigned n) { return std::copy_n(&DigitPairs[2 * n], 2, p); }

}  // namespace

char* PutCsvInt16(char* p, int value) {
  unsigned u = static_cast<unsigned>(value);
  if (value < 0) {
    *p++ = '-';
    u = 0u - u;
  }
  if (u < 10) {
    *p = static_cast<char>('0' + u);
    return p + 1;
  }
  if (u < 100) return PutPair(p, u);
  if (u < 1000) {
    *p = static_cast<char>('0' + u / 100);
    return PutPair(p + 1, u % 100);
  }
  if (u < 10000) return PutPair(PutPair(p, u / 100), u % 100);
  *p = static_cast<char>('0' + u / 10000);
  u %= 10000;
  return PutPair(PutPair(p + 1, u / 100), u % 100);
}

char* PutTenthsText(char* p, int64_t tenths) {
  // Unsigned, so the lowest value has a magnitude too.
  const uint64_t whole = tenths < 0 ? 0 - static_cast<uint64_t>(tenths) : static_cast<uint64_t>(tenths);
  if (tenths < 0) *p++ = '-';
  p = std::to_chars(p, p + 20, whole / 10).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + whole % 10);
  return p;
}

std::string TenthsText(int64_t tenths) {
  char text[24];
  return std::string(text, PutTenthsText(text, tenths));
}

std::string CsvText(const char* field, std::size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  std::string out;
  out.reserve(width);
  char buf[4];
  for (std::size_t i = 0; i < width; ++i) {
    out.append(buf, CsvPutByte(buf, static_cast<unsigned char>(field[i])));
  }
  return out;
}

char* PutCsvText(char* p, const char* field, std::size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  // Most texts are printable ASCII with neither comma nor quote: as they are.
  bool plain = true;
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    plain &= c >= 0x20 && c < 0x7F && c != ',' && c != '"';
  }
  if (plain) return std::copy_n(field, width, p);
  // Control bytes become glyphs, so only a comma or a quote asks for quotes.
  bool quoted = false;
  for (std::size_t i = 0; i < width; ++i) quoted = quoted || field[i] == ',' || field[i] == '"';
  if (quoted) *p++ = '"';
  for (std::size_t i = 0; i < width; ++i) {
    if (field[i] == '"') *p++ = '"';
    p = CsvPutByte(p, static_cast<unsigned char>(field[i]));
  }
  if (quoted) *p++ = '"';
  return p;
}

bool CsvToCp437(std::string_view utf8, std::string& bytes, std::string& reason) {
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

void StartCsv(CsvReader& reader, std::string_view text) {
  reader.Text = text;
  reader.End = text.size();
  reader.Unquoted.clear();
  reader.Pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  reader.Line = 1;
}

CsvRow NextCsvRow(CsvReader& reader, std::vector<std::string_view>& fields, int& line,
                  std::string& problem, int& problemField) {
  const std::string_view t = reader.Text;
  const char* const text = t.data();
  const std::size_t n = reader.End;
  while (reader.Pos < n && CsvLineEndAt(t, reader.Pos)) CsvPassLineEnd(reader);
  fields.clear();
  reader.Unquoted.clear();
  if (reader.Pos >= n) return CsvRow::End;
  line = reader.Line;

  // Most rows hold no quote and no stray carriage return: their fields are
  // cut at the commas, found without a branch per byte.
  const char* const row = text + reader.Pos;
  const char* const newline = static_cast<const char*>(std::memchr(row, '\n', n - reader.Pos));
  const char* rowEnd = newline != nullptr ? newline : text + n;
  if (newline != nullptr && rowEnd > row && rowEnd[-1] == '\r') --rowEnd;
  const std::size_t length = static_cast<std::size_t>(rowEnd - row);
  const std::string longer = "the row is longer than " + std::to_string(CsvRowMost) + " bytes";
  if (std::memchr(row, '"', length) == nullptr && std::memchr(row, '\r', length) == nullptr) {
    if (length > CsvRowMost) {
      problem = longer;
      problemField = -1;
      CsvSkipLine(reader);
      return CsvRow::Bad;
    }
    if (reader.Commas.size() < length + 1) reader.Commas.resize(length + 1);
    uint32_t* commas = reader.Commas.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i) {
      commas[count] = static_cast<uint32_t>(i);
      count += row[i] == ',';
    }
    std::size_t start = 0;
    for (std::size_t k = 0; k < count; ++k) {
      fields.emplace_back(row + start, commas[k] - start);
      start = commas[k] + 1;
    }
    fields.emplace_back(row + start, length - start);
    if (newline != nullptr) {
      reader.Pos = static_cast<std::size_t>(newline - text) + 1;
      ++reader.Line;
    } else {
      reader.Pos = n;
    }
    return CsvRow::Row;
  }

  const auto bad = [&](const char* why) {
    problem = why;
    problemField = static_cast<int>(fields.size());
    CsvSkipLine(reader);
    return CsvRow::Bad;
  };
  // A row past CsvRowMost is given up before the field that takes it there
  // is kept; the reader goes on from the end of that field (resume).
  const std::size_t rowStart = reader.Pos;
  const auto tooLong = [&](std::size_t at) { return at - rowStart > CsvRowMost; };
  const auto giveUp = [&](std::size_t resume) {
    for (std::size_t i = reader.Pos; i < resume; ++i) reader.Line += text[i] == '\n';
    reader.Pos = resume;
    problem = longer;
    problemField = -1;
    CsvSkipLine(reader);
    return CsvRow::Bad;
  };
  for (;;) {
    std::size_t at = reader.Pos;
    if (at < n && text[at] == '"') {
      ++at;
      std::size_t quote = t.find('"', at);
      if (quote >= n) {
        problem = "a quoted field is not closed";
        problemField = static_cast<int>(fields.size());
        reader.Pos = n;
        return CsvRow::Bad;
      }
      if (tooLong(quote)) return giveUp(quote + 1);
      if (quote + 1 < n && text[quote + 1] == '"') {
        // Doubled quotes: the field is put together in the reader's store.
        std::string& joined = reader.Unquoted.emplace_back();
        for (;;) {
          joined.append(text + at, quote - at);
          at = quote + 1;
          if (at < n && text[at] == '"') {
            joined += '"';
            quote = t.find('"', ++at);
            if (quote >= n) {
              problem = "a quoted field is not closed";
              problemField = static_cast<int>(fields.size());
              reader.Pos = n;
              return CsvRow::Bad;
            }
            if (tooLong(quote)) return giveUp(quote + 1);
            continue;
          }
          break;
        }
        fields.emplace_back(joined);
      } else {
        fields.emplace_back(text + at, quote - at);
        at = quote + 1;
      }
      for (std::size_t i = reader.Pos; i < at; ++i) reader.Line += text[i] == '\n';
      reader.Pos = at;
      if (at < n && text[at] != ',' && !CsvLineEndAt(t, at)) {
        fields.pop_back();
        return bad("text after the closing quote");
      }
    } else {
      // The text is followed by a NUL (see StartCsv), which stops the scan
      // without a test of the length at every byte.
      const char* end = text + at;
      for (;;) {
        while (!CsvStops[static_cast<unsigned char>(*end)]) ++end;
        if (*end != '\0' || end >= text + n) break;
        ++end;
      }
      const std::size_t stop = static_cast<std::size_t>(end - text);
      if (tooLong(stop)) return giveUp(stop);
      if (stop < n && *end == '"') return bad("a quote in a field that is not in quotes");
      if (stop < n && *end == '\r' && !CsvLineEndAt(t, stop)) return bad("a carriage return without a line feed");
      fields.emplace_back(text + at, stop - at);
      reader.Pos = stop;
    }
    if (reader.Pos >= n) break;
    if (text[reader.Pos] == ',') {
      ++reader.Pos;
      if (reader.Pos >= n || CsvLineEndAt(t, reader.Pos)) {
        // A comma before the line end leaves one more, empty, field.
        fields.emplace_back();
        if (reader.Pos < n) CsvPassLineEnd(reader);
        break;
      }
      continue;
    }
    CsvPassLineEnd(reader);
    break;
  }
  return CsvRow::Row;
}

std::vector<CsvPiece> SplitCsvRows(const CsvReader& reader, std::size_t count) {
  const char* const text = reader.Text.data();
  const std::size_t start = reader.Pos, end = reader.End;
  std::vector<CsvPiece> pieces;
  CsvPiece piece = {start, end, reader.Line};
  std::size_t pos = start;
  int line = reader.Line;
  bool quoted = false;
  // Without a quote in the text every line end is a row end.
  const bool quotes = std::memchr(text + start, '"', end - start) != nullptr;
  for (std::size_t k = 1; k < count && pos < end; ++k) {
    const std::size_t target = start + (end - start) / count * k;
    // Without quotes: line by line to the first line end past the target.
    while (!quotes && pos < end) {
      const char* newline = static_cast<const char*>(std::memchr(text + pos, '\n', end - pos));
      pos = newline != nullptr ? static_cast<std::size_t>(newline - text) + 1 : end;
      line += newline != nullptr;
      if (pos > target) break;
    }
    // Else on to the first line end past the target that is outside quotes.
    while (quotes && pos < end) {
      const char* newline = static_cast<const char*>(std::memchr(text + pos, '\n', end - pos));
      const std::size_t lineEnd = newline != nullptr ? static_cast<std::size_t>(newline - text) : end;
      if (std::memchr(text + pos, '"', lineEnd - pos) != nullptr) {
        quoted = quoted != ((std::count(text + pos, text + lineEnd, '"') & 1) != 0);
      }
      pos = newline != nullptr ? lineEnd + 1 : end;
      line += newline != nullptr;
      if (!quoted && pos >= target) break;
    }
    if (pos >= end) break;
    piece.To = pos;
    pieces.push_back(piece);
    piece = {pos, end, line};
  }
  pieces.push_back(piece);
  return pieces;
}

