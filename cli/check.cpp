// `parlenza check`: reads "Scores.Ran" and reports what is wrong with it,
// writing nothing.
#include <bit>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/csv.h"
#include "cli/command.h"
#include "cli/records.h"
#include "cli/sidebyside.h"
#include "handicap/handicap.h"

namespace {


// Text is built up in full and written once at the end of RunCheck, while Problems decides the
// closing line and the exit status. The opening count and the list of marked golfers add to Text
// only, since a mark is not a problem.
struct CheckReport {
  std::string Text;
  int Problems;
};

// The number is the record's one-based place in the file, so two records with the same key name
// still get different labels.
std::string RecordLabel(int number, const GolferRecord& record) {
  return "record " + std::to_string(number) + " \"" + CsvText(record.KeyName, sizeof record.KeyName) + "\"";
}

// Goes through here so that a line of text and the count stay in step; a caller that appends to
// Text itself must raise Problems too, as the stray-bytes report does.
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
// or a handicap can mean. Every other single can be typed. what and slot
// ("the course rating", 3) name the value; the text is made only for a
// problem, as most golfers have none.
void CheckFinite(CheckReport& report, int number, const GolferRecord& record, float value, const char* what,
                 int slot = 0) {
  if (std::isfinite(value)) return;
  std::string text = what;
  if (slot > 0) text += " of score " + std::to_string(slot);
  CheckProblem(report, number, record, text + (std::isnan(value) ? " is NaN" : " is infinite"));
}

// The key name as the screens can type it: not empty, no control bytes
// (the line entry refuses them) and no lower case (it is upper-cased).
void CheckKeyName(CheckReport& report, int number, const GolferRecord& record) {
  bool blank = true, control = false, lower = false;
  for (char c : record.KeyName) {
    // Where char is signed, a byte of 128 or more would be negative and pass for a control byte
    // below 32; the cast prevents that.
    const unsigned char b = static_cast<unsigned char>(c);
    // Anything but a blank clears this, control bytes included, so a field of blanks and one tab
    // is reported for its control byte and not also as empty.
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
  const char* text = record.TotalScores;
  std::size_t at = 0, end = sizeof record.TotalScores;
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
  if (whole && !negative) return;
  const std::string shown = "total_scores \"" + CsvText(record.TotalScores, sizeof record.TotalScores) + "\"";
  if (!whole) CheckProblem(report, number, record, shown + " is not a whole number");
  else CheckProblem(report, number, record, shown + " is out of the range 0 to 999");
}

void CheckHandicap(CheckReport& report, int number, const GolferRecord& record) {
  // FormRecordHandicap puts its result into the record it is given, so it works on a copy and the
  // stored handicap stays available for comparison.
  GolferRecord copy = record;
  FormRecordHandicap(copy);
  // Comparing bits instead of values lets a NaN match the same NaN, and tells 0.0 from -0.0. There
  // is no tolerance: a difference in the last bit is reported.
  const bool same = std::bit_cast<uint32_t>(copy.Handicap) == std::bit_cast<uint32_t>(record.Handicap);
  // The two branches exclude each other, so a handicap adds at most one problem. A stored NaN that
  // the scores do not give is reported as a mismatch.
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

  // Key names as the searches compare them, trailing blanks removed: the
  // first record of each, for the ones after it.
  std::vector<int> firstWithKey(records.size(), 0);
  std::unordered_map<std::string_view, int> first;
  first.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const char* key = records[i].KeyName;
    std::size_t n = sizeof records[i].KeyName;
    while (n > 0 && key[n - 1] == ' ') --n;
    const auto [entry, added] = first.emplace(std::string_view(key, n), static_cast<int>(i + 1));
    if (!added) firstWithKey[i] = entry->second;
  }

  // Each golfer's checks (the handicap formed again is the costly one) in
  // parts side by side, each part's report in record order.
  const std::size_t parts = SideBySide::Parts(records.size(), 2048, 64);
  std::vector<CheckReport> partReports(parts, CheckReport{"", 0});
  SideBySide checking(parts, [&](std::size_t part) {
    CheckReport& own = partReports[part];
    const std::size_t from = records.size() * part / parts, to = records.size() * (part + 1) / parts;
    for (std::size_t i = from; i < to; ++i) {
      const GolferRecord& record = records[i];
      const int number = static_cast<int>(i + 1);
      CheckKeyName(own, number, record);
      if (firstWithKey[i] != 0) {
        CheckProblem(own, number, record, "the key name is also record " + std::to_string(firstWithKey[i]) + "'s");
      }
      CheckTotalScores(own, number, record);
      for (int k = 1; k <= SlotCount; ++k) {
        CheckFinite(own, number, record, record.Slot[k].CourseRating, "the course rating", k);
        CheckFinite(own, number, record, record.Slot[k].SlopeRating, "the slope rating", k);
      }
      CheckHandicap(own, number, record);
    }
  });
  for (std::size_t part = 0; part < parts; ++part) {
    checking.Wait(part);
    report.Text += partReports[part].Text;
    report.Problems += partReports[part].Problems;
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
