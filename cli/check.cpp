// `parlenza check`: reads "Scores.Ran" and reports what is wrong with it,
// writing nothing.
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "cli/command.h"
#include "cli/records.h"
#include "handicap/handicap.h"

namespace {


struct CheckReport {
  std::string Text;
  int Problems;
};

std::string RecordLabel(int number, const GolferRecord& record) {
  return "record " + std::to_string(number) + " \"" + CsvText(record.KeyName, sizeof record.KeyName) + "\"";
}

void CheckProblem(CheckReport& report, int number, const GolferRecord& record, const std::string& what) {
  report.Text += RecordLabel(number, record) + ": " + what + "\n";
  ++report.Problems;
}

std::string CheckReal(float value) {
  std::string text;
  AppendCsvReal(text, value);
  return text;
}

// NaN and the infinities: nothing the entry screens take, nothing a rating
// or a handicap can mean. Every other single can be typed.
void CheckFinite(CheckReport& report, int number, const GolferRecord& record, float value,
                 const std::string& what) {
  if (std::isnan(value)) CheckProblem(report, number, record, what + " is NaN");
  else if (std::isinf(value)) CheckProblem(report, number, record, what + " is infinite");
}

// The key name as the screens can type it: not empty, no control bytes
// (the line entry refuses them) and no lower case (it is upper-cased).
void CheckKeyName(CheckReport& report, int number, const GolferRecord& record) {
  bool blank = true, control = false, lower = false;
  for (char c : record.KeyName) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b != ' ') blank = false;
    if (b < 32 || b == 127) control = true;
    if (b >= 'a' && b <= 'z') lower = true;
  }
  if (blank) CheckProblem(report, number, record, "the key name is empty");
  if (control) CheckProblem(report, number, record, "the key name holds control bytes, which cannot be typed");
  if (lower) CheckProblem(report, number, record, "the key name holds lower case, which cannot be typed");
}

// TotalScores must hold a whole number, blanks around it, 0 to 999 (the
// field's three places); the screens write " 5 ", " 20", "100".
void CheckTotalScores(CheckReport& report, int number, const GolferRecord& record) {
  const std::string text = FieldText(record.TotalScores);
  std::size_t at = 0, end = text.size();
  while (at < end && text[at] == ' ') ++at;
  while (end > at && text[end - 1] == ' ') --end;
  const bool hasSign = at < end && (text[at] == '-' || text[at] == '+');
  const std::size_t digits = hasSign ? at + 1 : at;
  bool whole = digits < end, zero = true;
  for (std::size_t i = digits; i < end; ++i) {
    whole = whole && text[i] >= '0' && text[i] <= '9';
    zero = zero && text[i] == '0';
  }
  const bool negative = hasSign && text[at] == '-' && !zero;
  const std::string shown = "total_scores \"" + CsvText(record.TotalScores, sizeof record.TotalScores) + "\"";
  if (!whole) CheckProblem(report, number, record, shown + " is not a whole number");
  else if (negative) CheckProblem(report, number, record, shown + " is out of the range 0 to 999");
}

void CheckHandicap(CheckReport& report, int number, const GolferRecord& record) {
  GolferRecord copy = record;
  FormRecordHandicap(copy);
  const bool same = std::bit_cast<uint32_t>(copy.Handicap) == std::bit_cast<uint32_t>(record.Handicap);
  if (same) {
    // What the program computes from extreme but typable scores; still no
    // handicap anyone can use.
    CheckFinite(report, number, record, record.Handicap, "the handicap");
  } else {
    CheckProblem(report, number, record,
                 "the handicap " + CheckReal(record.Handicap) + " is not the " + CheckReal(copy.Handicap) +
                     " its scores give");
  }
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunCheck(int argc, char** argv) {
  OptionReader options("check", argc, argv);
  const int c = options.Next();
  if (c != -1) return options.Stop(c);
  if (optind < argc) return UsageError(std::string("check takes no arguments: '") + argv[optind] + "'");

  ScoresFileContents contents;
  std::string failure;
  if (!ReadScoresFile(contents, failure)) {
    CommandMessage(failure);
    return 2;
  }
  const std::vector<GolferRecord>& records = contents.Records;

  std::vector<int> marked;
  for (int number : KeyNameOrder(contents)) {
    if (records[static_cast<std::size_t>(number - 1)].Mark == '*') marked.push_back(number);
  }
  CheckReport report{Plural(records.size(), "golfer", "golfers") + ", " + std::to_string(marked.size()) +
                         " marked for the next purge\n",
                     0};
  for (int number : marked) {
    report.Text += "  marked: " + RecordLabel(number, records[static_cast<std::size_t>(number - 1)]) + "\n";
  }

  // Key names as the searches compare them: trailing blanks removed.
  std::map<std::string, int> firstWithKey;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const GolferRecord& record = records[i];
    const int number = static_cast<int>(i + 1);
    CheckKeyName(report, number, record);
    const auto [entry, added] = firstWithKey.emplace(FieldTrimmed(record.KeyName), number);
    if (!added) {
      CheckProblem(report, number, record,
                   "the key name is also record " + std::to_string(entry->second) + "'s");
    }
    CheckTotalScores(report, number, record);
    for (int k = 1; k <= SlotCount; ++k) {
      const std::string slot = " of score " + std::to_string(k);
      CheckFinite(report, number, record, record.Slot[k].CourseRating, "the course rating" + slot);
      CheckFinite(report, number, record, record.Slot[k].SlopeRating, "the slope rating" + slot);
    }
    CheckHandicap(report, number, record);
  }

  if (contents.StrayBytes > 0) {
    const std::string after =
        records.empty() ? "before any whole record"
                        : "after the last whole record, " + RecordLabel(static_cast<int>(records.size()), records.back());
    report.Text += std::string(ScoresFileName) + ": " +
                   Plural(static_cast<std::size_t>(contents.StrayBytes), "stray byte", "stray bytes") + " " +
                   after + "\n";
    ++report.Problems;
  }

  report.Text += report.Problems == 0
                     ? std::string("No problems found.\n")
                     : Plural(static_cast<std::size_t>(report.Problems), "problem", "problems") + " found.\n";
  if (!WriteStandardOutput(report.Text)) return 1;
  return report.Problems == 0 ? 0 : 1;
}

const CommandEntry CheckCommand = {
    .Name = "check", .Summary = "report problems in Scores.Ran (writes nothing)", .Run = RunCheck};
