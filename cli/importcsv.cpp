/*
 * Turns CSV input from a file, pipe or standard input into the one form the CSV reader handles:
 * UTF-8, comma-separated, with decimal points. ReadImportText runs the first half, reading the
 * bytes and then normalising encoding, separator and decimal commas without moving line breaks.
 * The header row comes next, because its names label later problems and its width is what rows are
 * measured against. Field converters return a reason on failure instead of reporting it, and
 * AddImportProblem joins a reason to its line and column. Problems gather in an ImportProblems,
 * which stores a limited number of texts but counts them all, until ReportImportProblems prints
 * them.
 */
#include "cli/importcsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cctype>

#include "cli/command.h"
#include "console/cp437.h"
#include "console/forms.h"
#include "handicap/handicap.h"
#include "files/files.h"

// Texts are copied only until MaxShown is reached, but the other list's whole count is added, so
// the summary still gives the true total.
void ImportProblems::Take(const ImportProblems& other) {
  for (const ImportProblem& problem : other.Shown) {
    if (Shown.size() == MaxShown) break;
    Shown.push_back(problem);
  }
  Count += other.Count;
}

// Cuts the record back to its first problems. Count is assigned outright, so a value above the
// current total would raise it; pass a number no larger than that.
void ImportProblems::KeepFirst(std::size_t count) {
  if (Shown.size() > count) Shown.resize(count);
  Count = count;
}

// The name is set before anything can fail, so the caller has one for messages in every case. At
// most the given number of bytes is accepted, and tooLarge separates that failure from the others.
bool ReadImportInput(const std::string& given, std::string& name, FileBytes& bytes, std::string& failure,
                     bool& tooLarge, std::size_t most) {
  tooLarge = false;
  name = given;
  bool read;
  if (given == "-") {
    name = "standard input";
    read = ReadWholeStream(STDIN_FILENO, name, bytes, failure, most);
  } else {
    const std::string path = UserPath(given);
    struct stat st;
    // Pipes, sockets and character devices have no size to go by, so they are read as streams. A
    // path that cannot be examined falls through to ReadWholeFile, whose failure text is then the
    // one reported.
    if (FileStatPath(path.c_str(), st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode))) {
      // Opened blocking: a FIFO's reader waits for its writer, as cat does.
      int fd = -1;
      const int error = FileOpen(path.c_str(), O_RDONLY, 0, fd);
      if (error != 0) {
        failure = FileFailure("open", given, error);
        return false;
      }
      read = ReadWholeStream(fd, given, bytes, failure, most);
      FileClose(fd);
    } else {
      read = ReadWholeFile(path.c_str(), bytes, failure, most);
      // The size failure is recognised by its exact wording, here with the expanded path that
      // ReadWholeFile was given. If the reader's message changes, this text and the one for
      // streams below must change with it, or tooLarge stays false.
      tooLarge = !read && failure == path + " is larger than " + std::to_string(most) + " bytes";
      return read;
    }
  }
  tooLarge = !read && failure == name + " is larger than " + std::to_string(most) + " bytes";
  return read;
}

// Any code other than the decimal comma and separator ones is handled as the encoding. A null
// value becomes an empty string, which both of those options refuse, and a refused value leaves
// the dialect unchanged.
bool TakeImportDialectOption(int code, const char* value, ImportDialect& dialect, std::string& problem) {
  const std::string v = value != nullptr ? value : "";
  if (code == ImportDecimalCommaOption) {
    dialect.DecimalComma = true;
  } else if (code == ImportSeparatorOption) {
    if (v == "," || v == ";") dialect.Separator = v[0];
    else if (v == "tab" || v == "\t") dialect.Separator = '\t';
    else {
      problem = "--separator takes , ; or tab, not '" + v + "'";
      return false;
    }
  } else {
    // Encoding names are matched without regard to case and stored in one spelling, because
    // NormalizeImportText compares the stored string exactly.
    std::string name;
    for (char c : v) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "utf-8" || name == "utf8") dialect.Encoding = "utf-8";
    else if (name == "windows-1252" || name == "cp1252") dialect.Encoding = "windows-1252";
    else if (name == "iso-8859-1" || name == "latin1" || name == "latin-1") dialect.Encoding = "iso-8859-1";
    else {
      problem = "--encoding takes utf-8, windows-1252 or iso-8859-1, not '" + v + "'";
      return false;
    }
  }
  return true;
}

namespace {

// Windows-1252's characters for 0x80..0x9F; the five it leaves out are
// taken as the C1 controls, which the record then refuses.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Writes one to three bytes, enough for code points below 0x10000; the callers' values come from
// single bytes or Cp1252High and stay under that. For example 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// A number written with a decimal comma: "71,5", " -0,5 ".
bool DecimalCommaNumber(std::string_view field) {
  // Surrounding spaces and one sign are skipped, then just digits and commas may remain. "1,234"
  // therefore counts as a decimal number and becomes 1.234, while "1,2,3" does not.
  auto [first, last] = ImportNumberText(field);
  if (first < last && (*first == '-' || *first == '+')) ++first;
  int commas = 0, digits = 0;
  for (const char* p = first; p < last; ++p) {
    if (*p == ',') ++commas;
    else if (*p >= '0' && *p <= '9') ++digits;
    else return false;
  }
  // The digit test comes first and guarantees a non-empty range, which makes last[-1] valid. ",5"
  // is accepted and "5," is not.
  return commas == 1 && digits > 0 && last[-1] != ',';
}

// The separator most used outside quotes on the header's line.
char HeaderSeparator(std::string_view text) {
  std::size_t counts[3] = {0, 0, 0};
  const char seps[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a quoted name flips the state twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    for (int k = 0; k < 3; ++k) counts[k] += c == seps[k];
  }
  // Only a strictly higher count replaces the best, so ties go to the comma, then the semicolon. A
  // header with no separator at all yields the comma.
  int best = 0;
  for (int k = 1; k < 3; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return seps[best];
}

// How a separator is named in a message, and as --separator takes it in a
// shell.
std::string SeparatorShown(char c) { return c == '\t' ? std::string("a tab") : "'" + std::string(1, c) + "'"; }
std::string SeparatorOption(char c) { return c == '\t' ? std::string("tab") : "'" + std::string(1, c) + "'"; }

// A header that the separator in use does not split while another one
// would is the whole file read wrong: refused in one line that says how the
// file is separated, rather than one problem for each of its cells.
bool HeaderSplits(std::string_view text, char separator, const std::string& name, std::string& failure) {
  // The vertical bar is counted only so that it can be named in the refusal; it is not offered as
  // a separator.
  const char seps[4] = {',', ';', '\t', '|'};
  std::size_t counts[4] = {0, 0, 0, 0};
  std::size_t used = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    used += c == separator;
    for (int k = 0; k < 4; ++k) counts[k] += c == seps[k];
  }
  int best = 0;
  for (int k = 1; k < 4; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  // One use of the chosen separator is enough to pass, and so is a single-column header with no
  // candidate in it. "Name;Club" read with a comma has none used and one semicolon, so it is
  // refused.
  if (used > 0 || counts[best] == 0) return true;
  const std::string looks =
      name + "'s header is separated by " + SeparatorShown(seps[best]) + ", not by " + SeparatorShown(separator);
  failure = seps[best] == '|' ? looks + ", which is not read: save it with a comma, a semicolon or a tab between the fields"
                              : looks + ": read it with --separator " + SeparatorOption(seps[best]);
  return false;
}

// On failure bad is the offset where the broken sequence starts, not where decoding stopped, so
// the caller can show that byte and count the lines before it.
bool ValidUtf8(std::string_view text, std::size_t& bad) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t ch;
    const std::size_t at = i;
    if (!Utf8Next(text, i, ch)) {
      bad = at;
      return false;
    }
  }
  return true;
}

}  // namespace

// Replaces text only on success and only when something has to change. The steps depend on their
// order: separators can be looked for only once the bytes are known to be UTF-8.
bool NormalizeImportText(const ImportDialect& dialect, const std::string& name, FileBytes& text,
                         std::string& failure) {
  std::string_view in = text.View();
  const bool bom16 = in.size() >= 2 && ((in[0] == '\xFF' && in[1] == '\xFE') || (in[0] == '\xFE' && in[1] == '\xFF'));
  // Without a byte order mark, exactly one zero among the first two bytes is what an ASCII
  // character looks like in UTF-16, in either byte order.
  const bool nul16 = in.size() >= 2 && (in[0] == '\0') != (in[1] == '\0');
  if (bom16 || nul16) {
    failure = name + " looks like UTF-16 text (as \"Unicode text\" is saved), which is not read: save it as "
                     "CSV UTF-8, or convert it with iconv -f utf-16 -t utf-8";
    return false;
  }
  std::string utf8;
  if (dialect.Encoding != "utf-8") {
    utf8.reserve(in.size() + in.size() / 8);
    for (char c : in) {
      const unsigned char b = static_cast<unsigned char>(c);
      // In iso-8859-1 each byte is its own code point, so only windows-1252 needs the table, and
      // only for 0x80 to 0x9F. Byte 0x80 becomes 0x20AC there.
      const char32_t ch = b >= 0x80 && b < 0xA0 && dialect.Encoding == "windows-1252" ? Cp1252High[b - 0x80] : b;
      AppendUtf8(utf8, ch);
    }
    in = utf8;
  } else if (std::size_t bad = 0; !ValidUtf8(in, bad)) {
    const long line = 1 + std::count(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(bad), '\n');
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(in[bad]));
    failure = name + " is not UTF-8 text (byte " + byte + " on line " + std::to_string(line) +
              "), as spreadsheets on Windows save it: read it with --encoding windows-1252 (or iso-8859-1)";
    return false;
  }
  if (in.compare(0, 3, "\xEF\xBB\xBF") == 0) in.remove_prefix(3);
  const char separator = dialect.Separator != 0 ? dialect.Separator : HeaderSeparator(in);
  if (!HeaderSplits(in, separator, name, failure)) return false;
  // Any separator but the comma turns decimal commas on without the option. With a comma
  // separator, a decimal comma survives only inside quotes, since an unquoted 71,5 is already two
  // fields.
  const bool decimalComma = dialect.DecimalComma || separator != ',';
  // Plain comma-separated UTF-8 needs no rewriting, so the buffer stays exactly as read, including
  // any byte order mark skipped above.
  if (separator == ',' && !decimalComma && utf8.empty()) return true;

  // Field by field into comma-separated CSV; the line breaks stay where they
  // are, so every line number is the file's.
  std::string out;
  out.reserve(in.size() + in.size() / 16);
  std::string field;
  std::size_t i = 0;
  while (i <= in.size()) {
    const bool quoted = i < in.size() && in[i] == '"';
    field.clear();
    std::string raw;  // the field as written, for a quoted one
    if (quoted) {
      std::size_t j = i + 1;
      for (; j < in.size(); ++j) {
        // A doubled quote is text and is stepped over as a pair; the first single one closes the
        // field. Separators and line breaks in between belong to the field.
        if (in[j] != '"') continue;
        if (j + 1 < in.size() && in[j + 1] == '"') {
          ++j;
          continue;
        }
        break;
      }
      // If the closing quote is missing, j stops at the end of the input, and raw keeps the field
      // without one.
      const std::size_t end = std::min(j + 1, in.size());
      raw.assign(in.substr(i, end - i));
      field.assign(in.substr(i + 1, (j < in.size() ? j : in.size()) - i - 1));
      i = end;
      // Text after the closing quote stays for the reader to refuse.
      while (i < in.size() && in[i] != separator && in[i] != '\n' && in[i] != '\r') raw += in[i++];
    } else {
      std::size_t j = i;
      while (j < in.size() && in[j] != separator && in[j] != '\n' && in[j] != '\r') ++j;
      field.assign(in.substr(i, j - i));
      i = j;
    }
    // This test comes before the quoted case so that "71,5" in quotes is written as 71.5. The
    // result holds no comma, so it needs no quotes.
    if (decimalComma && DecimalCommaNumber(field)) {
      std::replace(field.begin(), field.end(), ',', '.');
      out += field;
    } else if (quoted) {
      out += raw;
    } else if (separator != ',' && field.find(',') != std::string::npos && field.find('"') == std::string::npos) {
      // The comma was plain text under the old separator but would split the field under the new
      // one: Smith, John between semicolons becomes "Smith, John".
      out += '"' + field + '"';
    } else {
      out += field;
    }
    if (i >= in.size()) break;
    if (in[i] == separator) {
      out += ',';
      ++i;
      continue;
    }
    // Line ends as they are.
    while (i < in.size() && (in[i] == '\r' || in[i] == '\n')) out += in[i++];
    // Input that ends with a line break stops here, so no extra empty field is started after it.
    if (i >= in.size()) break;
  }
  FileBytes converted;
  // One extra byte holds a terminating zero that Size does not count.
  converted.Data.reset(new char[out.size() + 1]);
  std::memcpy(converted.Data.get(), out.data(), out.size());
  converted.Data[out.size()] = '\0';
  converted.Size = out.size();
  // The view being read may point into the old buffer, so text can be replaced only after the
  // whole output has been built.
  text = std::move(converted);
  return true;
}

// Makes a field printable on one line. The limit counts characters, with an escape or a multi-byte
// character as one, so the result can exceed 40 bytes. Forty letters come out whole, while 41 give
// the first 40 and three dots.
std::string ShownField(std::string_view field) {
  constexpr std::size_t MostShown = 40;
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < field.size(); ++shown) {
    if (shown == MostShown) {
      out += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(field[i]);
    char code[16];
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t next = i;
    char32_t ch = 0;
    if (c >= 0x80 && Utf8Next(field, next, ch)) {
      if (ch >= 0x80 && ch < 0xA0) {
        std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(ch));
        out += code;
      } else {
        out.append(field.substr(i, next - i));
      }
      i = next;
      continue;
    }
    std::snprintf(code, sizeof code, "\\x%02X", c);
    out += code;
    ++i;
  }
  return out;
}

// The column counts from zero and is shown from one; a negative column means the problem concerns
// the whole line. Column 2 under the name Club reads "Club (column 3)".
void AddImportProblem(const ImportSource& source, ImportProblems& problems, int line, int column,
                      const std::string& reason) {
  // The count rises even when the list is full, and the return comes before any text is built, so
  // further problems cost little.
  if (problems.Count++ >= ImportProblems::MaxShown) return;
  std::string text = source.FileName + ":" + std::to_string(line) + ": ";
  if (column >= 0) {
    // A column past the header, or one whose name is empty, is given by its number alone.
    const std::string name = static_cast<std::size_t>(column) < source.Header.size()
                                 ? ShownField(source.Header[static_cast<std::size_t>(column)])
                                 : "";
    text += (name.empty() ? "column " + std::to_string(column + 1)
                          : name + " (column " + std::to_string(column + 1) + ")") + ": ";
  }
  problems.Shown.push_back({line, text + reason});
}

// Run this before any data row: ImportRowWidth and the column names in problems rely on
// source.Header, which is filled only on success.
bool ReadImportHeaderRow(ImportSource& source, CsvReader& reader, ImportProblems& problems, int& line) {
  std::vector<std::string_view> fields;
  line = 1;
  std::string problem;
  int problemField = 0;
  const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
  if (row == CsvRow::End) {
    AddImportProblem(source, problems, 1, -1, "no header row (the file is empty)");
    return false;
  }
  if (row == CsvRow::Bad) {
    AddImportProblem(source, problems, line, problemField, problem);
    return false;
  }
  source.Header.assign(fields.begin(), fields.end());
  return true;
}

bool ImportRowWidth(const ImportSource& source, ImportProblems& problems, std::size_t fields, int line) {
  const std::size_t names = source.Header.size();
  if (fields == names) return true;
  // In a short row the field count is also the index of the first missing column: 3 fields under 5
  // names points at column 4. A long row has no header name to point at, so no column is given.
  const int column = static_cast<int>(std::min(fields, names));
  AddImportProblem(source, problems, line, fields < names ? column : -1,
                   "the row has " + std::to_string(fields) + " fields, the header " + std::to_string(names));
  return false;
}

// Always returns 1 and always says that nothing was imported, even for a count of zero, so call it
// only once a problem has been recorded.
int ReportImportProblems(ImportProblems& problems, const std::string& fileName) {
  // Problems merged by Take need not be in line order. The stable sort keeps those on the same
  // line in the order they were found.
  std::stable_sort(problems.Shown.begin(), problems.Shown.end(),
                   [](const ImportProblem& a, const ImportProblem& b) { return a.Line < b.Line; });
  for (const ImportProblem& problem : problems.Shown) CommandMessage(problem.Text);
  const std::size_t n = problems.size();
  std::string summary = "nothing imported: " + std::to_string(n) + (n == 1 ? " problem" : " problems") + " in " +
                        fileName;
  if (problems.Shown.size() < n) {
    summary += " (the first " + std::to_string(problems.Shown.size()) + " found are shown)";
  }
  CommandMessage(summary);
  return 1;
}

// Trims spaces only, not tabs. The pointers lead into the field's own storage, and a blank field
// gives two equal pointers.
std::pair<const char*, const char*> ImportNumberText(std::string_view field) {
  const char* first = field.data();
  const char* last = first + field.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  return {first, last};
}

// A blank field is valid and means 0. Leading zeros are dropped while more than five characters
// remain, so 000072 is read as 72, and a lone sign is refused as not a number.
bool ImportWhole(std::string_view field, int16_t& value, std::string& reason) {
  auto [first, last] = ImportNumberText(field);
  value = 0;
  if (first == last) return true;
  const bool negative = *first == '-';
  if (*first == '-' || *first == '+') ++first;
  while (last - first > 5 && *first == '0') ++first;
  // Up to five digits, summed without a branch per digit.
  bool digits = first < last;
  long number = 0;
  // Stopping after six characters keeps the sum small however long the field is; a sixth digit
  // already puts the number out of range.
  for (const char* p = first; p < last && p < first + 6; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    digits = digits && digit < 10;
    number = number * 10 + static_cast<long>(digit);
  }
  // The rest is still checked for digits, so that 1234567x is reported as not a number rather than
  // as out of range.
  for (const char* p = first + 6; p < last; ++p) digits = digits && *p >= '0' && *p <= '9';
  if (!digits) {
    reason = "\"" + ShownField(field) + "\" is not a whole number";
    return false;
  }
  if (negative) number = -number;
  // The sign is applied before this test, which lets -32768 pass while 32768 is refused.
  if (last - first > 5 || number < -32768 || number > 32767) {
    reason = ShownField(field) + " is outside the range -32768 to 32767";
    return false;
  }
  value = static_cast<int16_t>(number);
  return true;
}

// A blank field is valid and means 0. The point is the decimal mark expected here, as
// NormalizeImportText has already rewritten decimal commas.
bool ImportReal(std::string_view field, float& value, std::string& reason) {
  auto [first, last] = ImportNumberText(field);
  value = 0.0f;
  if (first == last) return true;
  const std::errc result = ReadCsvReal(first, last, value);
  if (result == std::errc::invalid_argument) {
    reason = "\"" + ShownField(field) + "\" is not a number";
    return false;
  }
  if (result == std::errc::result_out_of_range) {
    reason = ShownField(field) + " is outside the single-precision range";
    return false;
  }
  return true;
}

bool ImportText(std::string_view field, std::size_t width, std::string& bytes, std::string& reason) {
  if (!CsvToCp437(field, bytes, reason)) return false;
  // Trimming comes before the width test, so trailing blanks do not make a text too long. Code
  // page 437 uses one byte per character, so the byte count is the character count.
  bytes = TrimRight(bytes);
  if (bytes.size() > width) {
    reason = "longer than " + std::to_string(width) + " characters";
    return false;
  }
  return true;
}

bool ImportKeyName(std::string_view field, std::string& key, std::string& reason) {
  // The limit is the size of the record's own field, so it follows if the record layout changes.
  if (!ImportText(field, sizeof GolferRecord{}.KeyName, key, reason)) return false;
  // Names that differ only in letter case end up as the same key.
  key = UpperCase(key);
  if (key.empty()) {
    reason = "empty";
    return false;
  }
  for (unsigned char b : key) {
    if (b < 0x20 || b == 0x7F) {
      reason = "holds a control character, which cannot be typed to find the golfer";
      return false;
    }
  }
  return true;
}

// The total is set on both sides of the calculation, so the record enters it with this count and
// leaves with it, whatever the calculation does to the total.
void FormImportedHandicap(GolferRecord& record, int count) {
  SetTotalScores(record, count);
  FormRecordHandicap(record);
  SetTotalScores(record, count);
}

bool ReadImportText(const std::string& given, const ImportDialect& dialect, std::string& name, FileBytes& text,
                    std::string& failure, std::size_t most, const char* beyond) {
  bool tooLarge = false;
  if (!ReadImportInput(given, name, text, failure, tooLarge, most)) {
    // The caller's extra wording is added only when size was the reason; other failures pass
    // through unchanged.
    if (tooLarge) failure += std::string(", ") + beyond;
    return false;
  }
  return NormalizeImportText(dialect, name, text, failure);
}
