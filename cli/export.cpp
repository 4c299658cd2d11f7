// parlenza export [--xlsx] [-o FILE]: every golfer as CSV, or as a workbook,
// in key-name order.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/csvguard.h"
#include "cli/golfercsv.h"
#include "cli/outputfile.h"
#include "cli/records.h"
#include "cli/sidebyside.h"
#include "cli/xlsx.h"
#include "handicap/whs.h"
#include "store/record.h"

namespace {

// The export's text: the header, then every golfer's line in key-name
// order, formed in parts side by side (the WHS index of each golfer is the
// costly part), each part from its own records. A part is written as soon as
// it is done, while the later ones are still being formed.
class ExportText {
 public:
  ExportText(const ScoresFileBytes& file, const std::vector<int>& order,
             const std::vector<HistoryIndexOfKey>& indexes);
  std::size_t Count() const { return Parts.size(); }
  // Part i, once it is done.
  const std::string& Part(std::size_t i) {
    Forming.Wait(i);
    return Parts[i];
  }

 private:
  void Form(std::size_t part);

  const ScoresFileBytes& File;
  const std::vector<int>& Order;
  const std::vector<HistoryIndexOfKey>& Indexes;
  std::vector<std::string> Parts;  // Parts[0] begins with the header
  SideBySide Forming;              // last: ends before what it forms from
};

// Small enough that the writing starts soon and ends soon after the last
// part is formed.
constexpr std::size_t GolfersPerPart = 512;

ExportText::ExportText(const ScoresFileBytes& file, const std::vector<int>& order,
                       const std::vector<HistoryIndexOfKey>& indexes)
    : File(file), Order(order), Indexes(indexes), Parts(SideBySide::Parts(order.size(), GolfersPerPart, 64)),
      Forming(Parts.size(), [this](std::size_t part) { Form(part); }) {}

void ExportText::Form(std::size_t part) {
  const std::size_t first = Order.size() * part / Parts.size();
  const std::size_t last = Order.size() * (part + 1) / Parts.size();
  std::string& out = Parts[part];
  if (part == 0) out = ExportHeader();
  // About 420 bytes a golfer with twenty scores.
  out.reserve(out.size() + (last - first) * 440);
  GolferRecord record;
  for (std::size_t i = first; i < last; ++i) {
    DecodeRecord(File.Record(Order[i]), record);
    const HistoryIndexOfKey* index = IndexOfGolfer(Indexes, record.KeyName);
    AppendExportRow(out, record, index != nullptr && index->HasIndex ? TenthsText(index->Index) : std::string());
  }
}

}  // namespace

const char* const FixedColumnNames[FixedColumnCount] = {
    "key_name", "start_date", "last_name", "first_name", "total_scores", "handicap", "mark", "whs_index"};
const char* const SlotColumnNames[SlotColumnCount] = {"date_", "score_", "rating_", "slope_"};

std::string ExportHeader() {
  std::string header;
  for (const char* name : FixedColumnNames) {
    if (!header.empty()) header += ',';
    header += name;
  }
  for (int k = 1; k <= SlotCount; ++k) {
    for (const char* name : SlotColumnNames) header += std::string(",") + name + std::to_string(k);
  }
  return header + CsvLineEnd;
}

void AppendExportRow(std::string& out, const GolferRecord& record, std::string_view whsIndex) {
  // Built in a buffer of the longest a line can be, then appended at once.
  char line[5 * CsvGuardedTextRoom(sizeof record.KeyName) + 2 * CsvRealRoom + 16 + SlotCount * (2 * 8 + 2 * CsvRealRoom)];
  // The texts guarded against formulas (cli/csvguard.h), the count not: a
  // number is never guarded.
  char* p = PutCsvGuardedText(line, record.KeyName, sizeof record.KeyName);
  *p++ = ',';
  p = PutCsvGuardedText(p, record.StartDate, sizeof record.StartDate);
  *p++ = ',';
  p = PutCsvGuardedText(p, record.LastName, sizeof record.LastName);
  *p++ = ',';
  p = PutCsvGuardedText(p, record.FirstName, sizeof record.FirstName);
  *p++ = ',';
  // The count as a number: without the blank before it.
  const char* count = record.TotalScores;
  std::size_t countWidth = sizeof record.TotalScores;
  while (countWidth > 0 && *count == ' ') {
    ++count;
    --countWidth;
  }
  p = PutCsvText(p, count, countWidth);
  *p++ = ',';
  p = PutCsvReal(p, record.Handicap);
  *p++ = ',';
  // Anything but "*" counts as unmarked, a zero byte included.
  if (record.Mark == '*') *p++ = '*';
  *p++ = ',';
  p = std::copy(whsIndex.begin(), whsIndex.end(), p);
  for (int k = 1; k <= SlotCount; ++k) {
    const ScoreSlot& slot = record.Slot[k];
    *p++ = ',';
    p = std::to_chars(p, p + 8, slot.ScoreDate).ptr;
    *p++ = ',';
    p = std::to_chars(p, p + 8, slot.Score).ptr;
    *p++ = ',';
    p = PutCsvReal(p, slot.CourseRating);
    *p++ = ',';
    p = PutCsvReal(p, slot.SlopeRating);
  }
  *p++ = '\r';
  *p++ = '\n';
  out.append(line, p);
}

int RunExport(int argc, char** argv) {
  std::string output;
  bool toFile = false;
  bool workbook = false;
  OptionReader options("export", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 'o') {
      output = optarg;
      toFile = true;
    } else if (c == 'x') {
      workbook = true;
    } else {
      return options.Stop(c);
    }
  }
  if (optind < argc) return UsageError(std::string("export takes no file name: '") + argv[optind] + "' (use -o FILE)");
  if (toFile && output.empty()) return UsageError("option -o needs a file name");
  // A workbook is binary: not for a terminal.
  if (workbook && (!toFile || IsStandardOutputName(output))) {
    return UsageError("--xlsx needs -o FILE: a workbook is not written to standard output");
  }

  ScoresFileBytes file;
  std::string failure;
  if (!ReadScoresBytes(file, failure)) {
    CommandMessage(failure);
    return 1;
  }
  const std::vector<int> order = KeyNameOrder(file);
  if (file.StrayBytes > 0) {
    CommandMessage(std::string(ScoresFileName) + " ends with " + std::to_string(file.StrayBytes) +
                   " bytes that are no whole record; they are not exported");
  }
  std::vector<HistoryIndexOfKey> indexes;
  if (!ReadCurrentIndexList(file, indexes, failure)) {
    CommandMessage(failure);
    return 1;
  }
  ExportText csv(file, order, indexes);
  if (!toFile || IsStandardOutputName(output)) {
    for (std::size_t i = 0; i < csv.Count(); ++i) {
      if (!WriteStandardOutput(csv.Part(i))) return 1;
    }
    return 0;
  }
  const auto part = [&csv](std::size_t i) -> const std::string& { return csv.Part(i); };
  if (workbook) return WriteExportWorkbook(UserPath(output), csv.Count(), part) ? 0 : 1;
  if (WriteOutputFile(UserPath(output), csv.Count(), part, failure)) return 0;
  CommandMessage(failure);
  return 1;
}

namespace {
const CommandOption ExportOptions[] = {
    {"output", 'o', "FILE", "write to FILE instead; - is standard output"},
    {"xlsx", 0, nullptr, "a spreadsheet workbook instead of CSV (needs -o FILE)", 'x'}};
}  // namespace

const CommandEntry ExportCommand = {.Name = "export",
                                    .Synopsis = "[--xlsx] [-o FILE]",
                                    .Summary = "every golfer as CSV (or a workbook), to standard output or FILE",
                                    .Options = ExportOptions,
                                    .Run = RunExport};
