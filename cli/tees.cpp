// `parlenza tees [--csv]` and `parlenza tees import FILE`: the club's tee
// sets, kept in the history. An import replaces them all, or, when any row
// has a problem, changes nothing.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/csvguard.h"
#include "cli/importcsv.h"
#include "cli/records.h"
#include "cli/table.h"
#include "console/forms.h"
#include "handicap/playing.h"
#include "store/history.h"
#include "store/record.h"

namespace {

// The longest tee file read: a row of a tee set is some 40 bytes, so a
// mebibyte is tens of thousands of them.
constexpr std::size_t TeesImportBytesMost = std::size_t{1} << 20;

// These values index both TeeColumnNames and ColumnOf, so a new or moved column has to change here
// and in the names alike.
enum TeeColumn { CourseColumn, TeeNameColumn, GenderColumn, ParColumn, RatingColumn, SlopeColumn, TeeColumnCount };
const char* const TeeColumnNames[TeeColumnCount] = {"course", "tee", "gender", "par", "rating", "slope"};

// The longest names, in characters: room on an 80-column line for both.
constexpr std::size_t CourseNameWidth = 30;
constexpr std::size_t TeeNameWidth = 20;

// The ranges the Rules give an eighteen-hole tee set.
constexpr int ParLow = 27, ParHigh = 90;
constexpr int RatingLow = 40, RatingHigh = 90;
constexpr int SlopeLow = 55, SlopeHigh = 155;

// What one import gathers before the history is touched. Tees reaches the history only when
// Problems is still empty at the end.
struct TeesRun : ImportSource {
  // ReadTeesHeader returns true only once every entry is 0 or more, which is why ReadTeeRow uses
  // them as indexes without a check.
  int ColumnOf[TeeColumnCount] = {};  // the CSV column of each, or -1
  ImportProblems Problems;
  std::vector<HistoryTee> Tees;
};

// column counts from 0, and is -1 when no single column is to blame.
void AddProblem(TeesRun& run, int line, int column, const std::string& reason) {
  AddImportProblem(run, run.Problems, line, column, reason);
}

// Drops blanks only, not tabs. The result is a view into the same bytes as field: "  71.4 " gives
// the 4 characters from index 2. A field of nothing but blanks gives an empty view.
std::string_view Trimmed(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

std::string TeeCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " tee set" : " tee sets"); }

// Columns may stand in any order, but the names must match exactly: "Par" or " par" is refused.
// Checking goes on after a bad column so that one run reports every problem of the header; on
// false the caller reads no rows.
bool ReadTeesHeader(TeesRun& run, CsvReader& reader) {
  std::vector<std::string_view> fields;
  int line = 1;
  std::string problem;
  int problemField = 0;
  const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
  if (row == CsvRow::End) {
    AddProblem(run, 1, -1, "no header row (the file is empty)");
    return false;
  }
  if (row == CsvRow::Bad) {
    AddProblem(run, line, problemField, problem);
    return false;
  }
  // ReadTeeRow compares the field count of each row with the size of this.
  run.Header.assign(fields.begin(), fields.end());
  std::fill(std::begin(run.ColumnOf), std::end(run.ColumnOf), -1);
  bool good = true;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const int column = static_cast<int>(c);
    const auto* name = std::find(std::begin(TeeColumnNames), std::end(TeeColumnNames), fields[c]);
    if (name == std::end(TeeColumnNames)) {
      AddProblem(run, line, column, "not a column of the tee sets (course,tee,gender,par,rating,slope)");
      good = false;
      continue;
    }
    int& at = run.ColumnOf[name - std::begin(TeeColumnNames)];
    // The first column of a name keeps its place. With "par" at indexes 3 and 6, the second is
    // reported as "also column 4", counted from 1.
    if (at >= 0) {
      AddProblem(run, line, column, "also column " + std::to_string(at + 1));
      good = false;
    } else {
      at = column;
    }
  }
  // Missing names can be told only after the whole header has been seen; they have no column to
  // point at, hence -1.
  for (int code = 0; code < TeeColumnCount; ++code) {
    if (run.ColumnOf[code] >= 0) continue;
    AddProblem(run, line, -1, std::string("the header has no ") + TeeColumnNames[code] + " column");
    good = false;
  }
  return good;
}

// A course or tee name: blanks around it dropped, not empty, at most width
// characters of code page 437 (as the screens could show it).
bool ReadTeeName(std::string_view field, std::size_t width, std::string& name, std::string& reason) {
  // The name is kept as trimmed UTF-8, but its length is judged on the code page 437 bytes, one to
  // a character, so an accented letter counts once against width. A failed conversion leaves its
  // own reason.
  name = std::string(Trimmed(field));
  std::string bytes;
  if (!CsvToCp437(name, bytes, reason)) return false;
  if (bytes.empty()) reason = "empty";
  else if (bytes.size() > width) reason = "longer than " + std::to_string(width) + " characters";
  else return true;
  return false;
}

bool ReadPar(std::string_view field, int& par, std::string& reason) {
  const std::string_view text = Trimmed(field);
  if (text.empty()) {
    reason = "empty";
    return false;
  }
  const char* last = text.data() + text.size();
  const auto read = std::from_chars(text.data(), last, par);
  // A number too large for an int still has all its digits consumed, so "99999999999" falls
  // through to the range message. "72.5" stops at the point, short of last, and is called not a
  // whole number.
  if (read.ptr != last || (read.ec != std::errc() && read.ec != std::errc::result_out_of_range)) {
    reason = "\"" + std::string(text) + "\" is not a whole number";
  } else if (read.ec != std::errc() || par < ParLow || par > ParHigh) {
    reason = std::string(text) + " is outside " + std::to_string(ParLow) + " to " + std::to_string(ParHigh);
  } else {
    return true;
  }
  return false;
}

// A rating or slope: kept as the decimal typed, blanks around it dropped.
bool ReadTeeDecimal(std::string_view field, int low, int high, const char* example, std::string& kept,
                    std::string& reason) {
  // kept is set only on success. The text itself is stored rather than a converted number, so
  // "71.40" stays "71.40" in the table and the CSV.
  const std::string_view text = Trimmed(field);
  TypedDecimal value;
  if (text.empty()) reason = "empty";
  else if (!ReadTypedDecimal(text, value)) {
    reason = "\"" + std::string(text) + "\" is not a decimal number such as " + example + " (at most " +
             std::to_string(TypedDecimalPlaces) + " decimals)";
  } else if (!TypedDecimalWithin(value, low, high)) {
    reason = std::string(text) + " is outside " + std::to_string(low) + " to " + std::to_string(high);
  } else {
    kept = std::string(text);
    return true;
  }
  return false;
}

// A course and tee as they are told apart: ASCII letters in either case.
std::string TeeSetKey(const HistoryTee& tee) {
  // The NULs keep course "AB" with tee "C" apart from course "A" with tee "BC".
  return UpperCase(tee.Course) + '\0' + UpperCase(tee.Tee) + '\0' + tee.Gender;
}

// Goes on after a bad field so that the row's other problems are reported in the same run. Only a
// row with the wrong number of fields stops at once, since ColumnOf could then point past its end.
void ReadTeeRow(TeesRun& run, const std::vector<std::string_view>& fields, int line,
                std::unordered_map<std::string, int>& seen) {
  if (fields.size() != run.Header.size()) {
    // For a short row this is the first missing column: 4 fields under a header of 6 give index 4.
    // A row that is too long is reported without a column.
    const int column = static_cast<int>(std::min(fields.size(), run.Header.size()));
    AddProblem(run, line, fields.size() < run.Header.size() ? column : -1,
               "the row has " + std::to_string(fields.size()) + " fields, the header " +
                   std::to_string(run.Header.size()));
    return;
  }
  // An unchanged count is the sign that this row has had no problem so far; it is tested before
  // the duplicate check and again before the row is kept.
  const std::size_t before = run.Problems.size();
  auto field = [&](int code) { return fields[static_cast<std::size_t>(run.ColumnOf[code])]; };
  HistoryTee tee;
  std::string reason;
  // TeesCsv writes both names guarded, so the guard is taken off here to let its output be
  // imported again.
  if (!ReadTeeName(CsvUnguardedField(field(CourseColumn)), CourseNameWidth, tee.Course, reason)) {
    AddProblem(run, line, run.ColumnOf[CourseColumn], reason);
  }
  if (!ReadTeeName(CsvUnguardedField(field(TeeNameColumn)), TeeNameWidth, tee.Tee, reason)) {
    AddProblem(run, line, run.ColumnOf[TeeNameColumn], reason);
  }
  const std::string gender = UpperCase(std::string(Trimmed(field(GenderColumn))));
  if (gender == "M" || gender == "F") {
    tee.Gender = gender[0];
  } else {
    AddProblem(run, line, run.ColumnOf[GenderColumn], "\"" + std::string(Trimmed(field(GenderColumn))) + "\" is not M or F");
  }
  // A tee set named twice is found whatever else is wrong with either row.
  if (run.Problems.size() == before) {
    const auto [other, added] = seen.emplace(TeeSetKey(tee), line);
    if (!added) {
      AddProblem(run, line, run.ColumnOf[TeeNameColumn],
                 tee.Course + ", " + tee.Tee + ", " + tee.Gender + " is also on line " + std::to_string(other->second));
    }
  }
  if (!ReadPar(field(ParColumn), tee.Par, reason)) AddProblem(run, line, run.ColumnOf[ParColumn], reason);
  if (!ReadTeeDecimal(field(RatingColumn), RatingLow, RatingHigh, "71.4", tee.Rating, reason)) {
    AddProblem(run, line, run.ColumnOf[RatingColumn], reason);
  }
  if (!ReadTeeDecimal(field(SlopeColumn), SlopeLow, SlopeHigh, "129", tee.Slope, reason)) {
    AddProblem(run, line, run.ColumnOf[SlopeColumn], reason);
  }
  // Reached with all six fields good and no duplicate; otherwise the half-filled tee is dropped.
  if (run.Problems.size() == before) run.Tees.push_back(std::move(tee));
}

// The whole file is read and checked before the lock is claimed, so a file with problems never
// touches the history or holds up another writer.
int ImportTees(int argc, char** argv) {
  ImportDialect dialect;
  OptionReader options("tees import", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    std::string problem;
    // This relies on the import dialect options having consecutive codes from
    // ImportSeparatorOption to ImportEncodingOption. Any other code ends the command through Stop.
    if (c < ImportSeparatorOption || c > ImportEncodingOption) return options.Stop(c);
    if (!TakeImportDialectOption(c, optarg, dialect, problem)) return UsageError(problem);
  }
  if (optind >= argc) return UsageError("tees import needs the CSV file to read");
  if (argc - optind > 1) {
    return UsageError(std::string("tees import reads one file; '") + argv[optind + 1] + "' is one too many");
  }
  TeesRun run;
  run.FileName = argv[optind];
  // Declared out here because the reader is given only a view of these bytes, which must outlast
  // the reading of every row.
  FileBytes text;
  std::string failure;
  if (!ReadImportText(argv[optind], dialect, run.FileName, text, failure, TeesImportBytesMost,
                      "far more than any club's tee sets")) {
    CommandMessage(failure);
    return 1;
  }
  CsvReader reader;
  StartCsv(reader, text.View());
  if (ReadTeesHeader(run, reader)) {
    std::unordered_map<std::string, int> seen;
    std::vector<std::string_view> fields;
    std::string problem;
    // A row that cannot be read is reported and the loop goes on to the next, so one run can list
    // problems from the whole file.
    for (;;) {
      int line = 0, problemField = 0;
      const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
      if (row == CsvRow::End) break;
      if (row == CsvRow::Bad) AddProblem(run, line, problemField, problem);
      else ReadTeeRow(run, fields, line, seen);
    }
  }
  // A file with a header and no rows has no problem to report: it goes on, with an empty list to
  // put in place of the sets held.
  if (!run.Problems.empty()) return ReportImportProblems(run.Problems, run.FileName);

  // The history's writers hold the lock of the records file.
  std::string refusal;
  if (!ClaimScoresFile(refusal)) {
    CommandMessage(refusal);
    return 1;
  }
  std::vector<HistoryTee> held;
  // The old sets are read only to be counted for the message. Both calls run under the one claim,
  // so no other holder of the lock can change the sets between the count and the replacement; if
  // the read fails, the replacement is not tried.
  const bool done = HistoryTees(held, failure) && HistoryReplaceTees(run.Tees, failure);
  // Closed before done is looked at, so that success and failure both give the claim up.
  CloseScoresFile();
  if (!done) {
    CommandMessage("nothing imported: " + failure);
    return 1;
  }
  // With 5 sets held, the line ends ", replacing the 5 tee sets held before"; with none held,
  // nothing is added.
  std::string replaced = held.empty() ? "" : ", replacing the " + TeeCount(held.size()) + " held before";
  std::printf("Imported %s into %s%s.\n", TeeCount(run.Tees.size()).c_str(), HistoryFileName, replaced.c_str());
  std::fflush(stdout);
  return 0;
}

// COURSE  TEE  G  PAR  RATING  SLOPE, the names as wide as the widest.
std::string TeesTable(const std::vector<HistoryTee>& tees) {
  // A first pass finds the widest entry of each column, a second writes the lines. Names are
  // measured by TextWidth, as AppendLeft pads them; ratings and slopes by size(), as AppendRight
  // does. The two measures must stay paired, or columns drift.
  std::size_t course = 0, tee = 0, rating = 0, slope = 0;
  for (const HistoryTee& t : tees) {
    course = std::max(course, TextWidth(t.Course));
    tee = std::max(tee, TextWidth(t.Tee));
    rating = std::max(rating, t.Rating.size());
    slope = std::max(slope, t.Slope.size());
  }
  std::string out;
  for (const HistoryTee& t : tees) {
    AppendLeft(out, t.Course, course);
    out += "  ";
    AppendLeft(out, t.Tee, tee);
    out += "  ";
    out += t.Gender;
    out += "  ";
    // Two places are enough because ReadPar admits only 27 to 90.
    AppendRight(out, std::to_string(t.Par), 2);
    out += "  ";
    // The right edges line up, not the decimal points: beside "71.4", a rating of "72" gets two
    // blanks in front.
    AppendRight(out, t.Rating, rating);
    out += "  ";
    AppendRight(out, t.Slope, slope);
    out += '\n';
  }
  return out;
}

// The header holds the very names ReadTeesHeader looks for, so this output can serve as an import
// file. Only the two names are free text and need the guard.
std::string TeesCsv(const std::vector<HistoryTee>& tees) {
  std::string out = std::string("course,tee,gender,par,rating,slope") + CsvLineEnd;
  for (const HistoryTee& t : tees) {
    AppendCsvGuardedField(out, t.Course);
    out += ',';
    AppendCsvGuardedField(out, t.Tee);
    out += ',';
    out += t.Gender;
    out += ',' + std::to_string(t.Par) + ',';
    AppendCsvField(out, t.Rating);
    out += ',';
    AppendCsvField(out, t.Slope);
    out += CsvLineEnd;
  }
  return out;
}

}  // namespace

int RunTees(int argc, char** argv) {
  // "import" counts only as the first argument: after --csv it meets the refusal of extra
  // arguments below. Moving argv on by one puts "import" in the place of the command name, so
  // ImportTees parses from what follows it.
  if (argc > 1 && std::string_view(argv[1]) == "import") return ImportTees(argc - 1, argv + 1);
  bool csv = false;
  OptionReader options("tees", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 'c') csv = true;
    else return options.Stop(c);
  }
  if (optind < argc) return UsageError(std::string("tees takes no arguments but import FILE: '") + argv[optind] + "'");
  std::vector<HistoryTee> tees;
  std::string failure;
  if (!HistoryTees(tees, failure)) {
    CommandMessage(failure);
    return 1;
  }
  // Having no tee sets is not a failure, so the status is 0. With --csv the header row is still
  // written, and whatever reads the output finds its columns.
  if (tees.empty() && !csv) {
    CommandMessage(std::string("no tee sets in ") + HistoryFileName + ": parlenza tees import FILE brings them in");
    return 0;
  }
  return WriteStandardOutput(csv ? TeesCsv(tees) : TeesTable(tees)) ? 0 : 1;
}

namespace {
// The 'c' is the code that RunTees tests for; the two must agree.
const CommandOption TeesOptions[] = {{"csv", 0, nullptr, "CSV instead of the table", 'c'}};
}  // namespace

const CommandEntry TeesCommand = {
    .Name = "tees", .Synopsis = "[--csv]", .Summary = "the club's tee sets", .Options = TeesOptions, .Run = RunTees};
// A form of tees: RunTees hands it to ImportTees.
const CommandEntry TeesImportCommand = {.Name = "tees import",
                                        .Synopsis = "FILE",
                                        .Summary = "replace the club's tee sets by those of a CSV file",
                                        .Options = ImportDialectOptions};
