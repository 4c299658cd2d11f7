// parlenza export [--xlsx] [-o FILE]: every golfer as CSV, or as a workbook,
// in key-name order.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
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
  // About 420 bytes a golfer with twenty scores; the text is put straight
  // into the part, which is kept a row's room ahead of it.
  std::size_t used = out.size();
  out.reserve(used + (last - first) * 440 + ExportRowRoom);
  CsvRealCache reals;
  char text[24];
  const HistoryIndexOfKey* found = nullptr;
  for (std::size_t i = first; i < last; ++i) {
    if (out.size() - used < ExportRowRoom) {
      out.resize(std::max(used + ExportRowRoom, std::min(out.capacity(), used + (std::size_t{1} << 16))));
    }
    const unsigned char* bytes = File.Record(Order[i]);
    const char* key = reinterpret_cast<const char*>(bytes + OffKeyName);
    // The golfers in the order of the list as a rule: the entry after the
    // last one found, before a search.
    constexpr std::size_t keySize = sizeof found->KeyName;
    if (found != nullptr && found + 1 < Indexes.data() + Indexes.size() &&
        std::memcmp(found[1].KeyName, key, keySize) == 0) {
      ++found;
    } else {
      found = IndexOfGolfer(Indexes, key);
    }
    std::string_view whs;
    if (found != nullptr && found->HasIndex) {
      whs = std::string_view(text, static_cast<std::size_t>(PutTenthsText(text, found->Index) - text));
    }
    used = static_cast<std::size_t>(PutExportRow(out.data() + used, bytes, whs, reals) - out.data());
  }
  out.resize(used);
}

}  // namespace

const char* const FixedColumnNames[FixedColumnCount] = {
    "key_name", "start_date", "last_name", "first_name", "total_scores", "handicap", "mark", "whs_index"};
const char* const SlotColumnNames[SlotColumnCount] = {"date_", "score_", "rating_", "slope_"};

void AppendNameCsvFields(std::string& line, const GolferRecord& record) {
  AppendCsvGuardedField(line, CsvText(record.KeyName, sizeof record.KeyName));
  line += ',';
  AppendCsvGuardedField(line, CsvText(record.LastName, sizeof record.LastName));
  line += ',';
  AppendCsvGuardedField(line, CsvText(record.FirstName, sizeof record.FirstName));
  line += ',';
}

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

char* PutExportRow(char* p, const unsigned char* bytes, std::string_view whsIndex, CsvRealCache& reals) {
  static_assert(ExportRowRoom >= 5 * CsvGuardedTextRoom(20) + 2 * CsvRealRoom + 16 + 22 +
                                     SlotCount * (2 * 8 + 2 * CsvRealRoom));
  const char* const text = reinterpret_cast<const char*>(bytes);
  // The texts guarded against formulas (cli/csvguard.h), the count not: a
  // number is never guarded.
  p = PutCsvGuardedText(p, text + OffKeyName, sizeof GolferRecord{}.KeyName);
  *p++ = ',';
  p = PutCsvGuardedText(p, text + OffStartDate, sizeof GolferRecord{}.StartDate);
  *p++ = ',';
  p = PutCsvGuardedText(p, text + OffLastName, sizeof GolferRecord{}.LastName);
  *p++ = ',';
  p = PutCsvGuardedText(p, text + OffFirstName, sizeof GolferRecord{}.FirstName);
  *p++ = ',';
  // The count as a number: without the blank before it.
  const char* count = text + OffTotalScores;
  std::size_t countWidth = sizeof GolferRecord{}.TotalScores;
  while (countWidth > 0 && *count == ' ') {
    ++count;
    --countWidth;
  }
  p = PutCsvText(p, count, countWidth);
  *p++ = ',';
  // Each handicap a value of its own: not worth the table.
  p = PutCsvReal(p, GetFloat(bytes + OffHandicap));
  *p++ = ',';
  // Anything but "*" counts as unmarked, a zero byte included.
  if (bytes[OffMark] == '*') *p++ = '*';
  *p++ = ',';
  p = std::copy(whsIndex.begin(), whsIndex.end(), p);
  for (int k = 0; k < SlotCount; ++k) {
    const unsigned char* slot = bytes + OffSlots + SlotSize * k;
    *p++ = ',';
    p = PutCsvInt16(p, GetInt16(slot + 0));
    *p++ = ',';
    p = PutCsvInt16(p, GetInt16(slot + 2));
    *p++ = ',';
    p = reals.Put(p, GetFloat(slot + 4));
    *p++ = ',';
    p = reals.Put(p, GetFloat(slot + 8));
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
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
