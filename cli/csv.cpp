#include "cli/csv.h"

#include <charconv>
#include <cmath>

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
