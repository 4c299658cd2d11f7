// `parlenza handicaps [--csv]`: every golfer's stored handicap beside the
// World Handicap System index, in key-name order.
#include <getopt.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "cli/command.h"
#include "cli/records.h"
#include "console/forms.h"
#include "handicap/whs.h"

namespace {

// Shown in the index column of a golfer without one.
constexpr const char* NoIndexMark = "-";

// A text field left-aligned in its own width of characters (each code page
// 437 byte is one character on the terminal).
void AppendColumn(std::string& line, const char* field, std::size_t width) {
  const std::string text = CsvText(field, width);
  std::size_t characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  line += text;
  line.append(width - characters, ' ');
}

void AppendRight(std::string& line, const std::string& text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

std::string IndexText(const GolferRecord& record) {
  int tenths;
  return WhsHandicapIndex(record, tenths) ? TenthsText(tenths) : std::string();
}

// KEY NAME (20)  LAST NAME (15) FIRST NAME (10)  scores  ##.#  index
std::string HandicapsLine(const GolferRecord& record) {
  std::string line;
  AppendColumn(line, record.KeyName, sizeof record.KeyName);
  line += "  ";
  AppendColumn(line, record.LastName, sizeof record.LastName);
  line += ' ';
  AppendColumn(line, record.FirstName, sizeof record.FirstName);
  line += ' ';
  AppendRight(line, std::to_string(TotalScoresValue(record)), 6);
  line += "  ";
  line += FixedForm(record.Handicap);
  line += "  ";
  const std::string index = IndexText(record);
  AppendRight(line, index.empty() ? NoIndexMark : index, 5);
  return line + "\n";
}

std::string HandicapsCsvLine(const GolferRecord& record) {
  std::string line;
  AppendCsvField(line, CsvText(record.KeyName, sizeof record.KeyName));
  line += ',';
  AppendCsvField(line, CsvText(record.LastName, sizeof record.LastName));
  line += ',';
  AppendCsvField(line, CsvText(record.FirstName, sizeof record.FirstName));
  line += ',';
  line += std::to_string(TotalScoresValue(record));
  line += ',';
  AppendCsvReal(line, record.Handicap);
  line += ',';
  line += IndexText(record);
  return line + CsvLineEnd;
}

}  // namespace

int RunHandicaps(int argc, char** argv) {
  static const option longOptions[] = {{"csv", no_argument, nullptr, 'c'}, {nullptr, 0, nullptr, 0}};
  bool csv = false;
  optind = 0;  // a fresh scan: the command line's own options were read before
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "+:", longOptions, nullptr)) != -1;) {
    if (c != 'c') return UsageError(OptionProblem(c, argv));
    csv = true;
  }
  if (optind < argc) return UsageError(std::string("handicaps takes no arguments: '") + argv[optind] + "'");

  ScoresFileContents contents;
  std::string failure;
  if (!ReadScoresFile(contents, failure)) {
    CommandMessage(failure);
    return 1;
  }
  std::string out;
  if (csv) out = std::string("key_name,last_name,first_name,scores,handicap,whs_index") + CsvLineEnd;
  for (int number : KeyNameOrder(contents)) {
    const GolferRecord& record = contents.Records[static_cast<std::size_t>(number - 1)];
    out += csv ? HandicapsCsvLine(record) : HandicapsLine(record);
  }
  return WriteStandardOutput(out) ? 0 : 1;
}
