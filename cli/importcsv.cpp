#include "cli/importcsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "console/cp437.h"
#include "console/forms.h"
#include "handicap/handicap.h"
#include "store/filewrite.h"

void ImportProblems::Take(const ImportProblems& other) {
  for (const ImportProblem& problem : other.Shown) {
    if (Shown.size() == MaxShown) break;
    Shown.push_back(problem);
  }
  Count += other.Count;
}

void ImportProblems::KeepFirst(std::size_t count) {
  if (Shown.size() > count) Shown.resize(count);
  Count = count;
}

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
    if (FileStatus(path.c_str(), st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode))) {
      // Opened blocking: a FIFO's reader waits for its writer, as cat does.
      int fd = -1;
      const int error = FileOpen(path.c_str(), O_RDONLY, 0, fd);
      if (error != 0) {
        failure = "Cannot open " + given + ": " + std::strerror(error);
        return false;
      }
      read = ReadWholeStream(fd, given, bytes, failure, most);
      FileClose(fd);
    } else {
      read = ReadWholeFile(path.c_str(), bytes, failure, most);
      tooLarge = !read && failure == path + " is larger than " + std::to_string(most) + " bytes";
      return read;
    }
  }
  tooLarge = !read && failure == name + " is larger than " + std::to_string(most) + " bytes";
  return read;
}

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

void AddImportProblem(const ImportSource& source, ImportProblems& problems, int line, int column,
                      const std::string& reason) {
  if (problems.Count++ >= ImportProblems::MaxShown) return;
  std::string text = source.FileName + ":" + std::to_string(line) + ": ";
  if (column >= 0) {
    const std::string name = static_cast<std::size_t>(column) < source.Header.size()
                                 ? ShownField(source.Header[static_cast<std::size_t>(column)])
                                 : "";
    text += (name.empty() ? "column " + std::to_string(column + 1)
                          : name + " (column " + std::to_string(column + 1) + ")") + ": ";
  }
  problems.Shown.push_back({line, text + reason});
}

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
  const int column = static_cast<int>(std::min(fields, names));
  AddImportProblem(source, problems, line, fields < names ? column : -1,
                   "the row has " + std::to_string(fields) + " fields, the header " + std::to_string(names));
  return false;
}

int ReportImportProblems(ImportProblems& problems, const std::string& fileName) {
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

std::pair<const char*, const char*> ImportNumberText(std::string_view field) {
  const char* first = field.data();
  const char* last = first + field.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  return {first, last};
}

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
  for (const char* p = first; p < last && p < first + 6; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    digits = digits && digit < 10;
    number = number * 10 + static_cast<long>(digit);
  }
  for (const char* p = first + 6; p < last; ++p) digits = digits && *p >= '0' && *p <= '9';
  if (!digits) {
    reason = "\"" + ShownField(field) + "\" is not a whole number";
    return false;
  }
  if (negative) number = -number;
  if (last - first > 5 || number < -32768 || number > 32767) {
    reason = ShownField(field) + " is outside the range -32768 to 32767";
    return false;
  }
  value = static_cast<int16_t>(number);
  return true;
}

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
  bytes = TrimRight(bytes);
  if (bytes.size() > width) {
    reason = "longer than " + std::to_string(width) + " characters";
    return false;
  }
  return true;
}

bool ImportKeyName(std::string_view field, std::string& key, std::string& reason) {
  if (!ImportText(field, sizeof GolferRecord{}.KeyName, key, reason)) return false;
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

void FormImportedHandicap(GolferRecord& record, int count) {
  SetTotalScores(record, count);
  FormRecordHandicap(record);
  SetTotalScores(record, count);
}
