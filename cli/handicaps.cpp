// `parlenza handicaps [--csv] [--on DATE]`: every golfer's stored handicap
// beside the World Handicap System index of the score history, in key-name
// order: the index after every score held, or the one in effect on a day.
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "cli/command.h"
#include "cli/records.h"
#include "cli/table.h"
#include "console/forms.h"
#include "handicap/calendar.h"
#include "store/history.h"

namespace {

// Shown in the index column of a golfer without one.
constexpr const char* NoIndexMark = "-";

// An empty string stands for a missing value. The CSV line leaves that field blank, while the
// table line puts NoIndexMark in its place.
std::string TenthsOrEmpty(bool has, int tenths) { return has ? TenthsText(tenths) : std::string(); }

// KEY NAME (20)  LAST NAME (15) FIRST NAME (10)  scores  ##.#  index  low  adjustment
std::string HandicapsLine(const GolferRecord& record, const HistoryIndex& index) {
  std::string line;
  AppendNameColumns(line, record);
  line += ' ';
  AppendRight(line, std::to_string(TotalScoresValue(record)), 6);
  line += "  ";
  line += FixedForm(record.Handicap);
  line += "  ";
  const std::string whs = TenthsOrEmpty(index.HasIndex, index.Index);
  AppendRight(line, whs.empty() ? NoIndexMark : whs, 5);
  line += "  ";
  const std::string low = TenthsOrEmpty(index.HasLow, index.Low);
  AppendRight(line, low.empty() ? NoIndexMark : low, 5);
  // The adjustment comes last and unpadded, so a golfer without one gets no trailing blanks.
  if (!index.Adjustment.empty()) line += "  " + index.Adjustment;
  return line + "\n";
}

// The fields must keep the order of the header built in RunHandicaps. AppendNameCsvFields already
// ends with a comma, so the score count follows it directly.
std::string HandicapsCsvLine(const GolferRecord& record, const HistoryIndex& index) {
  std::string line;
  AppendNameCsvFields(line, record);
  line += std::to_string(TotalScoresValue(record));
  line += ',';
  AppendCsvReal(line, record.Handicap);
  line += ',';
  line += TenthsOrEmpty(index.HasIndex, index.Index);
  line += ',';
  line += TenthsOrEmpty(index.HasLow, index.Low);
  line += ',';
  AppendCsvField(line, index.Adjustment);
  return line + CsvLineEnd;
}

}  // namespace

// Reads every option before opening a file, so a usage error costs no reading. The output is
// gathered whole and written once: a failed read leaves standard output empty, with only the
// message and status 1.
int RunHandicaps(int argc, char** argv) {
  bool csv = false;
  bool on = false;
  int day = 0;
  OptionReader options("handicaps", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 'c') {
      csv = true;
    } else if (c == 'o') {
      if (!ParseIsoDate(optarg, day)) return UsageError(std::string("--on takes a date as YYYY-MM-DD: '") + optarg + "'");
      on = true;
    } else {
      return options.Stop(c);
    }
  }
  // Once Next has returned -1, optind is at the first word that is not an option; this command
  // accepts none.
  if (optind < argc) return UsageError(std::string("handicaps takes no arguments: '") + argv[optind] + "'");

  ScoresFileBytes file;
  std::string failure;
  std::unordered_map<std::string, HistoryIndex> indexes;
  // The order matters: the indexes are read against the bytes that ReadScoresBytes has just
  // filled, and the || skips them when that read fails. Either failure leaves its text in the same
  // string.
  if (!ReadScoresBytes(file, failure) || !ReadCurrentIndexes(file, indexes, failure)) {
    CommandMessage(failure);
    return 1;
  }
  if (on) {
    // Emptied first so that no current index can remain for a golfer who had none on the day asked
    // for.
    indexes.clear();
    if (!IndexesOn(day, indexes, failure)) {
      CommandMessage(failure);
      return 1;
    }
  }
  std::string out;
  if (csv) out = std::string("key_name,last_name,first_name,scores,handicap,whs_index,low_index,adjustment") + CsvLineEnd;
  // One record serves the whole loop; each pass decodes over the last, so nothing may keep a
  // reference to it between golfers.
  GolferRecord record;
  for (int number : KeyNameOrder(file)) {
    DecodeRecord(file.Record(number), record);
    const HistoryIndex& index = IndexOfGolfer(indexes, record);
    out += csv ? HandicapsCsvLine(record, index) : HandicapsLine(record, index);
  }
  return WriteStandardOutput(out) ? 0 : 1;
}

namespace {
// The 0 means there is no short letter. The last value is what Next returns, so 'c' and 'o' must
// match the tests in RunHandicaps.
const CommandOption HandicapsOptions[] = {
    {"csv", 0, nullptr, "CSV instead of the table", 'c'},
    {"on", 0, "DATE", "the index in effect on DATE (YYYY-MM-DD)", 'o'}};
}  // namespace

const CommandEntry HandicapsCommand = {.Name = "handicaps",
                                       .Synopsis = "[--csv] [--on DATE]",
                                       .Summary = "each golfer's handicap and WHS Handicap Index",
                                       .Options = HandicapsOptions,
                                       .Run = RunHandicaps};
