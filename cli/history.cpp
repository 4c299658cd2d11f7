// parlenza history KEY [--csv]: one golfer's scores in History.db, each with
// the index after it; history export [-o FILE]: every score held, as CSV;
// history import FILE [--dry-run]: golfers' whole histories from such a CSV,
// all of them or, when any row has a problem, none.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/csvguard.h"
#include "cli/importcsv.h"
#include "cli/outputfile.h"
#include "cli/records.h"
#include "cli/table.h"
#include "console/forms.h"
#include "console/platform.h"
#include "handicap/calendar.h"
#include "handicap/whs.h"
#include "handicap/whs_history.h"
#include "shell/state.h"
#include "store/history.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

// The longest history file read: about eight million scores (some 65 bytes
// a row), hundreds for each golfer of the largest club. Read whole and held
// as rows, so a larger file would only exhaust the memory.
constexpr std::size_t HistoryImportBytesMost = std::size_t{512} << 20;

// The columns of history export, in its order; import needs the first six.
enum HistoryColumn { KeyColumn, PlayedColumn, ScoreColumn, RatingColumn, SlopeColumn, PccColumn,
                     DifferentialColumn, SourceColumn, EnteredColumn, HistoryColumnCount };
const char* const HistoryColumnNames[HistoryColumnCount] = {
    "key_name", "played_on", "score", "rating", "slope", "pcc", "differential", "source", "entered_at"};
constexpr int RequiredColumns = PccColumn + 1;

const char* const GolferCsvHeader =
    "played_on,score,rating,slope,pcc,differential,counts,index_after,adjustment,source,entered_at";

// The highest score a row may hold, and the playing conditions calculation's
// range.
constexpr int HighestScore = 999;
constexpr int LowestPcc = -5, HighestPcc = 5;

// Shown in the table for a differential or an index there is none of.
constexpr const char* NoneMark = "-";

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DifferentialText(const HistoryRow& row) {
  return row.HasDifferential ? TenthsText(row.Differential) : std::string();
}

// The record numbers of each key name of the records (trailing blanks
// removed, as the exact lookup compares them): more than one for a key name
// stored twice.
std::unordered_map<std::string, std::vector<int>> RecordsByKey(const unsigned char* records, std::size_t count) {
  std::unordered_map<std::string, std::vector<int>> byKey;
  byKey.reserve(count);
  GolferRecord record;
  for (std::size_t i = 0; i < count; ++i) {
    DecodeRecord(records + i * RecordSize, record);
    byKey[FieldTrimmed(record.KeyName)].push_back(static_cast<int>(i) + 1);
  }
  return byKey;
}

// Reads "Scores.Ran" and brings the history in step with it. false, with the
// message shown, when either cannot be read.
bool ReadScoresAndHistory(ScoresFileBytes& file) {
  std::string failure;
  if (!ReadScoresBytes(file, failure) ||
      !HistoryCatchUpForReading(file.Record(1), static_cast<long>(file.Count), failure)) {
    CommandMessage(failure);
    return false;
  }
  return true;
}

// ---- history KEY ----

// One row as the golfer's listing shows it.
struct GolferLine {
  bool Counts = false;
  std::string IndexAfter;   // "" for none
  std::string Adjustment;
};

// The revisions of the rows' index, and for each row whether it counts in
// the index now, the index in effect the day after it was played, and what
// the revision of its day applied.
std::vector<GolferLine> GolferLines(const std::vector<HistoryRow>& rows) {
  std::vector<WhsPlayed> played;
  std::vector<int> playedOf(rows.size(), -1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].HasDifferential) continue;
    playedOf[i] = static_cast<int>(played.size());
    played.push_back({rows[i].PlayedOn, rows[i].Differential});
  }
  WhsHistoryResult result;
  if (!played.empty()) WhsReviseHistory(played, result);
  std::vector<GolferLine> lines(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    GolferLine& line = lines[i];
    const int p = playedOf[i];
    const std::size_t at = static_cast<std::size_t>(p);
    line.Counts = p >= 0 && at < result.Counted.size() && result.Counted[at];
    const WhsRevision* revision = WhsRevisionInEffect(result, rows[i].PlayedOn + 1);
    if (revision == nullptr || !revision->HasIndex) continue;
    line.IndexAfter = TenthsText(revision->Index);
    if (revision->Day == rows[i].PlayedOn) line.Adjustment = WhsAdjustmentText(*revision);
  }
  return lines;
}

std::string GolferCsv(const std::vector<HistoryRow>& rows, const std::vector<GolferLine>& lines) {
  std::string out = std::string(GolferCsvHeader) + CsvLineEnd;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HistoryRow& row = rows[i];
    out += IsoDate(row.PlayedOn) + "," + std::to_string(row.Score) + ",";
    AppendCsvReal(out, row.Rating);
    out += ',';
    AppendCsvReal(out, row.Slope);
    out += "," + std::to_string(row.Pcc) + "," + DifferentialText(row) + ",";
    out += lines[i].Counts ? "yes," : "no,";
    out += lines[i].IndexAfter + ",";
    AppendCsvField(out, lines[i].Adjustment);
    out += ',';
    AppendCsvField(out, row.Source);
    out += ',';
    AppendCsvField(out, row.EnteredAt);
    out += CsvLineEnd;
  }
  return out;
}

// PLAYED ON   SCORE  RATING   SLOPE  PCC    DIFF  COUNTS  INDEX  ADJUSTMENT
std::string GolferTableLine(const std::string& played, const std::string& score, const std::string& rating,
                            const std::string& slope, const std::string& pcc, const std::string& differential,
                            const std::string& counts, const std::string& index, const std::string& adjustment) {
  std::string line;
  AppendLeft(line, played, 10);
  line += "  ";
  AppendRight(line, score, 5);
  line += "  ";
  AppendRight(line, rating, 6);
  line += "  ";
  AppendRight(line, slope, 6);
  line += "  ";
  AppendRight(line, pcc, 3);
  line += "  ";
  AppendRight(line, differential, 6);
  line += "  ";
  AppendLeft(line, counts, 6);
  line += "  ";
  AppendRight(line, index, 5);
  line += "  " + adjustment;
  return TrimRight(line) + "\n";
}

std::string GolferTable(const std::vector<HistoryRow>& rows, const std::vector<GolferLine>& lines) {
  std::string out = GolferTableLine("Played on", "Score", "Rating", "Slope", "PCC", "Diff", "Counts", "Index",
                                    "Adjustment");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HistoryRow& row = rows[i];
    const std::string differential = DifferentialText(row);
    out += GolferTableLine(IsoDate(row.PlayedOn), std::to_string(row.Score), CsvRealText(row.Rating),
                           CsvRealText(row.Slope), std::to_string(row.Pcc), differential.empty() ? NoneMark : differential,
                           lines[i].Counts ? "yes" : "no", lines[i].IndexAfter.empty() ? NoneMark : lines[i].IndexAfter,
                           lines[i].Adjustment);
  }
  return out;
}

int ShowGolfer(const std::string& typed, bool csv) {
  ScoresFileBytes file;
  if (!ReadScoresAndHistory(file)) return 1;
  std::string key, reason;
  const auto byKey = RecordsByKey(file.Record(1), file.Count);
  const auto found = ImportKeyName(typed, key, reason) ? byKey.find(key) : byKey.end();
  if (found == byKey.end()) {
    CommandMessage("no golfer " + UpperCase(typed) + " in " + ScoresFileName);
    return 1;
  }
  const unsigned char* record = file.Record(found->second.front());
  const std::string storedKey(reinterpret_cast<const char*>(record + OffKeyName), sizeof GolferRecord{}.KeyName);
  std::vector<HistoryRow> rows;
  std::string failure;
  if (!HistoryRows(storedKey, false, rows, failure)) {
    CommandMessage(failure);
    return 1;
  }
  const std::vector<GolferLine> lines = GolferLines(rows);
  return WriteStandardOutput(csv ? GolferCsv(rows, lines) : GolferTable(rows, lines)) ? 0 : 1;
}

// ---- history export ----

std::string ExportHistoryText(const std::vector<HistoryRow>& rows) {
  std::string out;
  for (const char* name : HistoryColumnNames) {
    if (!out.empty()) out += ',';
    out += name;
  }
  out += CsvLineEnd;
  // About 70 bytes a row.
  out.reserve(out.size() + rows.size() * 80);
  for (const HistoryRow& row : rows) {
    AppendCsvGuardedField(out, CsvText(row.KeyName.data(), row.KeyName.size()));
    out += "," + IsoDate(row.PlayedOn) + "," + std::to_string(row.Score) + ",";
    AppendCsvReal(out, row.Rating);
    out += ',';
    AppendCsvReal(out, row.Slope);
    out += "," + std::to_string(row.Pcc) + "," + DifferentialText(row) + ",";
    AppendCsvField(out, row.Source);
    out += ',';
    AppendCsvField(out, row.EnteredAt);
    out += CsvLineEnd;
  }
  return out;
}

int ExportHistory(bool toFile, const std::string& output) {
  ScoresFileBytes file;
  if (!ReadScoresAndHistory(file)) return 1;
  std::vector<HistoryRow> rows;
  std::string failure;
  if (!HistoryRows("", false, rows, failure)) {
    CommandMessage(failure);
    return 1;
  }
  const std::string text = ExportHistoryText(rows);
  if (!toFile) return WriteStandardOutput(text) ? 0 : 1;
  if (WriteOutputFile(UserPath(output), text, failure)) return 0;
  CommandMessage(failure);
  return 1;
}

// ---- history import ----

// The rows of one golfer named in the file, in file order.
struct FileGolfer {
  std::string Key;            // code page 437, trailing blanks removed
  int Line = 0;               // the line of its first row
  int Record = 0;             // its record number in Scores.Ran, once found
  std::vector<HistoryRow> Rows;
};

struct HistoryImport : ImportSource {
  int ColumnOf[HistoryColumnCount] = {};  // the CSV column of each, or -1
  ImportProblems Problems;
  std::vector<FileGolfer> Golfers;        // in the order first named
  std::unordered_map<std::string, std::size_t> GolferOf;
  std::size_t Scores = 0;
  std::string Now;                        // entered_at of a row without one
};

bool ReadHistoryHeader(HistoryImport& run, CsvReader& reader) {
  int line;
  if (!ReadImportHeaderRow(run, reader, run.Problems, line)) return false;
  std::fill(std::begin(run.ColumnOf), std::end(run.ColumnOf), -1);
  bool good = true;
  for (std::size_t c = 0; c < run.Header.size(); ++c) {
    const int column = static_cast<int>(c);
    const auto name = std::find(std::begin(HistoryColumnNames), std::end(HistoryColumnNames), run.Header[c]);
    const int code = static_cast<int>(name - std::begin(HistoryColumnNames));
    if (code == HistoryColumnCount) {
      AddImportProblem(run, run.Problems, line, column, "not a column name of the history export");
      good = false;
    } else if (run.ColumnOf[code] >= 0) {
      AddImportProblem(run, run.Problems, line, column, "also column " + std::to_string(run.ColumnOf[code] + 1));
      good = false;
    } else {
      run.ColumnOf[code] = column;
    }
  }
  for (int code = 0; code < RequiredColumns; ++code) {
    if (run.ColumnOf[code] >= 0) continue;
    AddImportProblem(run, run.Problems, line, -1,
                     std::string("the header has no ") + HistoryColumnNames[code] + " column");
    good = false;
  }
  return good;
}

// "YYYY-MM-DD HH:MM:SS", as the history keeps the time a score was entered.
bool ValidEnteredAt(const std::string& text) {
  int day;
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
      !ParseIsoDate(text.substr(0, 10), day)) {
    return false;
  }
  const auto number = [&text](std::size_t at, int highest) {
    const int tens = text[at] - '0', ones = text[at + 1] - '0';
    return tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9 && tens * 10 + ones <= highest;
  };
  return number(11, 23) && number(14, 59) && number(17, 59);
}

// Checks one row; a sound one goes to its golfer. A golfer is noted for a
// sound key name whatever else is wrong, so it is looked up in Scores.Ran.
void ReadHistoryRow(HistoryImport& run, const std::vector<std::string_view>& fields, int line) {
  if (!ImportRowWidth(run, run.Problems, fields.size(), line)) return;
  const std::size_t before = run.Problems.size();
  const auto field = [&](int code) { return fields[static_cast<std::size_t>(run.ColumnOf[code])]; };
  const auto problem = [&](int code, const std::string& reason) {
    AddImportProblem(run, run.Problems, line, run.ColumnOf[code], reason);
  };
  const auto trimmed = [&](int code) {
    const auto [first, last] = ImportNumberText(field(code));
    return std::string(first, last);
  };
  std::string reason;
  HistoryRow row;

  std::string key;
  const bool keySound = ImportKeyName(CsvUnguardedField(field(KeyColumn)), key, reason);
  if (!keySound) problem(KeyColumn, reason);

  const std::string played = trimmed(PlayedColumn);
  if (!ParseIsoDate(played, row.PlayedOn)) {
    problem(PlayedColumn, "\"" + ShownField(played) + "\" is not a date as YYYY-MM-DD");
  }

  int16_t whole = 0;
  if (trimmed(ScoreColumn).empty()) {
    problem(ScoreColumn, "empty");
  } else if (!ImportWhole(field(ScoreColumn), whole, reason)) {
    problem(ScoreColumn, reason);
  } else if (whole < 1 || whole > HighestScore) {
    problem(ScoreColumn, std::to_string(whole) + " is not a score from 1 to " + std::to_string(HighestScore));
  }
  row.Score = whole;

  const std::pair<int, float*> reals[] = {{RatingColumn, &row.Rating}, {SlopeColumn, &row.Slope}};
  for (const auto& [code, value] : reals) {
    if (trimmed(code).empty()) problem(code, "empty");
    else if (!ImportReal(field(code), *value, reason)) problem(code, reason);
  }

  if (!ImportWhole(field(PccColumn), whole, reason)) {
    problem(PccColumn, reason);
  } else if (whole < LowestPcc || whole > HighestPcc) {
    problem(PccColumn, std::to_string(whole) + " is outside the range " + std::to_string(LowestPcc) + " to " +
                           std::to_string(HighestPcc));
  }
  row.Pcc = whole;

  row.EnteredAt = run.Now;
  if (run.ColumnOf[EnteredColumn] >= 0) {
    const std::string entered = trimmed(EnteredColumn);
    if (ValidEnteredAt(entered)) {
      row.EnteredAt = entered;
    } else if (!entered.empty()) {
      problem(EnteredColumn, "\"" + ShownField(entered) + "\" is not a time as YYYY-MM-DD HH:MM:SS");
    }
  }

  if (!keySound) return;
  auto [at, added] = run.GolferOf.emplace(key, run.Golfers.size());
  if (added) run.Golfers.push_back({key, line, 0, {}});
  if (run.Problems.size() != before) return;
  int year, month, day;
  CalendarDate(row.PlayedOn, year, month, day);
  row.TypedDate = month * 100 + day;
  row.HasDifferential = WhsDifferential(static_cast<int16_t>(row.Score), row.Rating, row.Slope, row.Pcc,
                                        row.Differential);
  row.Source = HistoryFromFile;
  run.Golfers[at->second].Rows.push_back(row);
  ++run.Scores;
}

void ReadHistoryRows(HistoryImport& run, CsvReader& reader) {
  std::vector<std::string_view> fields;
  std::string problem;
  for (;;) {
    int line = 0;
    int problemField = 0;
    const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
    if (row == CsvRow::End) break;
    if (row == CsvRow::Bad) AddImportProblem(run, run.Problems, line, problemField, problem);
    else ReadHistoryRow(run, fields, line);
  }
}

// Each golfer of the file must be one golfer of records.
void FindGolfers(HistoryImport& run, const unsigned char* records, std::size_t count) {
  const auto byKey = RecordsByKey(records, count);
  for (FileGolfer& golfer : run.Golfers) {
    const auto found = byKey.find(golfer.Key);
    const std::string key = CsvText(golfer.Key.data(), golfer.Key.size());
    if (found == byKey.end()) {
      AddImportProblem(run, run.Problems, golfer.Line, run.ColumnOf[KeyColumn],
                       key + " is not in " + ScoresFileName);
    } else if (found->second.size() > 1) {
      AddImportProblem(run, run.Problems, golfer.Line, run.ColumnOf[KeyColumn],
                       key + " is in " + ScoresFileName + " " + std::to_string(found->second.size()) +
                           " times (parlenza check lists them)");
    } else {
      golfer.Record = found->second.front();
    }
  }
}

// The golfer's newest twenty rows in the slots, slot 1 the newest (by date
// played, the later row of a day the newer, as the history orders them), the
// count of all its rows and the handicap of the slots.
void FillSlots(GolferRecord& record, const std::vector<HistoryRow>& rows) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&rows](std::size_t a, std::size_t b) { return rows[a].PlayedOn < rows[b].PlayedOn; });
  ClearScoreSlots(record);
  for (std::size_t k = 1; k <= SlotCount && k <= order.size(); ++k) {
    const HistoryRow& row = rows[order[order.size() - k]];
    record.Slot[k] = {static_cast<int16_t>(row.TypedDate), static_cast<int16_t>(row.Score), row.Rating, row.Slope};
  }
  FormImportedHandicap(record, static_cast<int>(rows.size()));
}

// Scores.Ran first, with the new slots, then the history: a cut between the
// two leaves the history behind the file, which the next start catches up.
int WriteHistoryImport(const HistoryImport& run) {
  std::string stored(static_cast<std::size_t>(RecordCount) * RecordSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(stored.data());
  if (RecordCount > 0) ReadRecordBlock(1, RecordCount, bytes);
  std::vector<HistoryGolferRows> golfers;
  golfers.reserve(run.Golfers.size());
  for (const FileGolfer& golfer : run.Golfers) {
    unsigned char* at = bytes + static_cast<std::size_t>(golfer.Record - 1) * RecordSize;
    HistoryGolferRows replaced{{}, golfer.Rows};
    DecodeRecord(at, replaced.Record);
    FillSlots(replaced.Record, golfer.Rows);
    EncodeRecord(replaced.Record, at);
    golfers.push_back(std::move(replaced));
  }
  std::string failure;
  if (!ReplaceScoresFile({stored}, failure)) {
    CommandMessage("nothing imported: " + failure);
    return 1;
  }
  // The history is never ahead of the file: with the new file not known to
  // be on the disk, it is left for the next start to catch up.
  if (failure.empty()) HistoryReplaceGolfers(golfers, failure);
  if (!failure.empty()) {
    CommandMessage(failure);
    return 1;
  }
  std::printf("Imported %s of %s into %s.\n", Plural(run.Scores, "score", "scores").c_str(),
              Plural(run.Golfers.size(), "golfer", "golfers").c_str(), HistoryFileName);
  return 0;
}

int ImportHistory(const std::string& fileName, bool dryRun, const ImportDialect& dialect) {
  HistoryImport run;
  run.FileName = fileName;
  run.Now = HistoryNow();
  FileBytes text;
  std::string failure;
  if (!ReadImportText(fileName, dialect, run.FileName, text, failure, HistoryImportBytesMost,
                      "more than a club's history of scores can be read at once")) {
    CommandMessage(failure);
    return 1;
  }
  CsvReader reader;
  StartCsv(reader, text.View());
  if (ReadHistoryHeader(run, reader)) ReadHistoryRows(run, reader);

  // A missing Scores.Ran holds none of the golfers: nothing to claim.
  const bool missing = FileAccess(ScoresFileName, F_OK) == ENOENT;
  ScoresFileBytes file;
  if (missing) {
    FindGolfers(run, nullptr, 0);
  } else if (dryRun) {
    if (!ReadScoresBytes(file, failure)) {
      CommandMessage(failure);
      return 1;
    }
    FindGolfers(run, file.Record(1), file.Count);
  } else {
    // The lock is held from before the golfers are looked up to after the
    // history has the new rows.
    std::string refusal;
    if (!ClaimScoresFile(refusal)) {
      if (!run.Problems.empty()) ReportImportProblems(run.Problems, run.FileName);
      CommandMessage(refusal);
      return 1;
    }
    LoadKeyIndex();
    std::string stored(static_cast<std::size_t>(RecordCount) * RecordSize, '\0');
    auto* records = reinterpret_cast<unsigned char*>(stored.data());
    if (RecordCount > 0) ReadRecordBlock(1, RecordCount, records);
    FindGolfers(run, records, static_cast<std::size_t>(RecordCount));
  }

  int status = 0;
  if (!run.Problems.empty()) {
    status = ReportImportProblems(run.Problems, run.FileName);
  } else if (dryRun) {
    std::printf("%s of %s would be imported into %s (dry run: nothing written).\n",
                Plural(run.Scores, "score", "scores").c_str(), Plural(run.Golfers.size(), "golfer", "golfers").c_str(),
                HistoryFileName);
  } else if (run.Golfers.empty()) {
    std::printf("Imported no scores into %s.\n", HistoryFileName);
  } else {
    status = WriteHistoryImport(run);
  }
  std::fflush(stdout);
  CloseScoresFile();
  return status;
}

}  // namespace

int RunHistory(int argc, char** argv) {
  bool csv = false, dryRun = false, toFile = false;
  ImportDialect dialect;
  std::string output;
  OptionReader options("history", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 'c') {
      csv = true;
    } else if (c == 'o') {
      output = optarg;
      toFile = true;
    } else if (c == 'n') {
      dryRun = true;
    } else if (c >= ImportSeparatorOption && c <= ImportEncodingOption) {
      std::string problem;
      if (!TakeImportDialectOption(c, optarg, dialect, problem)) return UsageError(problem);
    } else {
      return options.Stop(c);
    }
  }
  if (optind >= argc) return UsageError("history needs a golfer's key name, export or import");
  // Lower case names the form: a golfer whose key name is EXPORT or IMPORT
  // is named in capitals.
  const std::string form = argv[optind];
  const int more = argc - optind - 1;
  const char* const extra = more > 0 ? argv[optind + 1] : "";
  const auto notFor = [&form](const char* option) {
    return UsageError(std::string("option ") + option + " is not for history " + form);
  };
  if (form == "export") {
    if (more > 0) return UsageError(std::string("history export takes no file name: '") + extra + "' (use -o FILE)");
    if (csv) return notFor("--csv");
    if (dryRun) return notFor("--dry-run");
    if (toFile && output.empty()) return UsageError("option -o needs a file name");
    return ExportHistory(toFile && !IsStandardOutputName(output), output);
  }
  if (form == "import") {
    if (more == 0) return UsageError("history import needs the CSV file to read");
    if (more > 1) {
      return UsageError(std::string("history import reads one file; '") + argv[optind + 2] + "' is one too many");
    }
    if (csv) return notFor("--csv");
    if (toFile) return notFor("-o");
    return ImportHistory(extra, dryRun, dialect);
  }
  if (more > 0) {
    return UsageError(std::string("history takes one key name; '") + extra +
                      "' is one too many (quote a key name with blanks)");
  }
  if (toFile) return UsageError("option -o is not for history KEY");
  if (dryRun) return UsageError("option --dry-run is not for history KEY");
  return ShowGolfer(form, csv);
}

namespace {
const CommandOption HistoryOptions[] = {{"csv", 0, nullptr, "CSV instead of the table", 'c'}};
const CommandOption HistoryExportOptions[] = {
    {"output", 'o', "FILE", "write to FILE instead; - is standard output"}};
constexpr CommandOption HistoryImportOwnOptions[] = {{"dry-run", 'n', nullptr, "check the file and report, write nothing"}};
constexpr auto HistoryImportOptions = WithImportDialect(HistoryImportOwnOptions);
}  // namespace

const CommandEntry HistoryCommand = {.Name = "history",
                                     .Synopsis = "KEY [--csv]",
                                     .Summary = "one golfer's scores and the index after each",
                                     .Options = HistoryOptions,
                                     .Run = RunHistory};
// Forms of history: RunHistory reads them.
const CommandEntry HistoryExportCommand = {.Name = "history export",
                                           .Synopsis = "[-o FILE]",
                                           .Summary = "every score held in History.db as CSV",
                                           .Options = HistoryExportOptions};
const CommandEntry HistoryImportCommand = {.Name = "history import",
                                           .Synopsis = "FILE [--dry-run]",
                                           .Summary = "replace the held scores of a CSV file's golfers",
                                           .Options = HistoryImportOptions};
