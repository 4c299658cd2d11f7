/*
 * Turns text, key names, index values and day numbers into the strings the HTML pages show or are
 * filed under. Escaping goes through AppendHtml, which HtmlText and AppendHtmlField call, the
 * latter on what CsvText returns. A page is placed in two steps: GolferPageName encodes the key
 * name, then GolferPageFolder hashes that encoded name, not the raw key. The functions here keep
 * no state between calls.
 */
#include "cli/html.h"

#include <cstdint>

#include "cli/csv.h"
#include "handicap/calendar.h"

namespace {

const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
// Day 0, 1970-01-01, was a Thursday.
const char* const WeekdayNames[7] = {"Thursday", "Friday", "Saturday", "Sunday", "Monday", "Tuesday", "Wednesday"};

}  // namespace

void AppendHtml(std::string& out, std::string_view text) {
  // Start of the run not yet copied; the last run is appended after the loop.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* reference = nullptr;
    switch (text[i]) {
      case '&': reference = "&amp;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&quot;"; break;
      case '\'': reference = "&#39;"; break;
      default: continue;
    }
    out.append(text.data() + plain, i - plain);
    out += reference;
    plain = i + 1;
  }
  out.append(text.data() + plain, text.size() - plain);
}

std::string HtmlText(std::string_view text) {
  std::string out;
  AppendHtml(out, text);
  return out;
}

void AppendHtmlField(std::string& out, const char* field, std::size_t width) {
  AppendHtml(out, CsvText(field, width));
}

std::string GolferPageName(const char* key, std::size_t width) {
  while (width > 0 && key[width - 1] == ' ') --width;
  // Cannot clash with an encoded key, where two hex digits follow each underscore.
  if (width == 0) return "_";
  static const char Hex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(3 * width);
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else {
      // An underscore in the key comes here too, as _5F, so it cannot pass for an escape.
      name += '_';
      name += Hex[c >> 4];
      name += Hex[c & 15];
    }
  }
  return name;
}

std::string GolferPageFolder(std::string_view pageName) {
  static_assert(GolferPageFolders == 64, "two hex digits, 00 to 3F");
  uint32_t hash = 2166136261u;
  for (const char c : pageName) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The remainder is 0 to 63, so the first digit is 0 to 3.
  return GolferPageFolderName(hash % GolferPageFolders);
}

std::string GolferPageFolderName(std::size_t n) {
  static const char Hex[] = "0123456789ABCDEF";
  return {Hex[(n >> 4) & 15], Hex[n & 15]};
}

std::string IndexText(int tenths) {
  if (tenths >= 0) return TenthsText(tenths);
  // Widened before negating, as the lowest int has no positive counterpart; -15 gives "+1.5".
  return "+" + TenthsText(-static_cast<int64_t>(tenths));
}

std::string WrittenDate(int day) {
  int year, month, dayOfMonth;
  CalendarDate(day, year, month, dayOfMonth);
  // The remainder of a negative day is negative: day -1 gives -1, then 6, Wednesday.
  const int weekday = ((day % 7) + 7) % 7;
  return std::string(WeekdayNames[weekday]) + " " + std::to_string(dayOfMonth) + " " + MonthNames[month - 1] + " " +
         std::to_string(year);
}

std::string MonthText(int day) {
  int year, month, dayOfMonth;
  CalendarDate(day, year, month, dayOfMonth);
  return std::string(MonthNames[month - 1]).substr(0, 3) + " " + std::to_string(year);
}
