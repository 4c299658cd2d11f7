#include "cli/importcsv.h"

#include <algorithm>
#include <cstdio>

#include "cli/command.h"
#include "console/forms.h"
#include "handicap/handicap.h"

void AddImportProblem(const ImportSource& source, std::vector<ImportProblem>& problems, int line, int column,
                      const std::string& reason) {
  problems.push_back({line, CsvProblemText(source.FileName, line, source.Header, column, reason)});
}

bool ReadImportHeaderRow(ImportSource& source, CsvReader& reader, std::vector<ImportProblem>& problems,
                         int& line) {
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

bool ImportRowWidth(const ImportSource& source, std::vector<ImportProblem>& problems, std::size_t fields,
                    int line) {
  const std::size_t names = source.Header.size();
  if (fields == names) return true;
  const int column = static_cast<int>(std::min(fields, names));
  AddImportProblem(source, problems, line, fields < names ? column : -1,
                   "the row has " + std::to_string(fields) + " fields, the header " + std::to_string(names));
  return false;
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
    reason = "\"" + std::string(field) + "\" is not a whole number";
    return false;
  }
  if (negative) number = -number;
  if (last - first > 5 || number < -32768 || number > 32767) {
    reason = std::string(field) + " is outside the range -32768 to 32767";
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
    reason = "\"" + std::string(field) + "\" is not a number";
    return false;
  }
  if (result == std::errc::result_out_of_range) {
    reason = std::string(field) + " is outside the single-precision range";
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
