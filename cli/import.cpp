// parlenza import FILE [--dry-run]: adds the golfers of a CSV file, all of
// them or, when any row has a problem, none.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "cli/importcsv.h"
#include "cli/records.h"
#include "store/history.h"
#include "cli/sidebyside.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

// A column's place in the record: 0..7 the fixed columns in the export's
// order, then FixedColumnCount + 4 * (k - 1) + part for slot k.
constexpr int ImportCodeCount = FixedColumnCount + SlotColumnCount * SlotCount;
enum ImportFixed { KeyColumn, StartColumn, LastColumn, FirstColumn, TotalColumn, HandicapColumn,
                   MarkColumn, WhsColumn };
enum ImportSlotPart { DatePart, ScorePart, RatingPart, SlopePart };

// The rows of one piece of the file, read apart from the others. A row whose
// key name is sound is kept, so duplicates are found across the pieces; a
// sound row is kept as the record to be written, its handicap formed.
struct ImportPiece {
  CsvPiece Bytes;
  bool Malformed = false;            // a row that is not CSV: the cuts may be wrong
  std::vector<ImportProblem> Problems;
  std::string Records;               // 301 bytes a row kept
  std::vector<int> Lines;            // the line each kept row starts on
  std::vector<char> Sound;           // no problem in the row but its key's
};

struct ImportRun : ImportSource {
  int ColumnOf[ImportCodeCount] = {}; // the CSV column of each code, or -1
  std::vector<ImportProblem> Problems;
  std::vector<ImportPiece> Pieces;
  std::vector<std::string_view> Keys;  // each golfer to be added: the key name, trimmed
  std::vector<int> Lines;            // and the line its row starts on
};

// -1 when the name is none of the export's.
int ImportCode(std::string_view name) {
  for (int f = 0; f < FixedColumnCount; ++f) {
    if (name == FixedColumnNames[f]) return f;
  }
  for (int part = 0; part < SlotColumnCount; ++part) {
    const std::size_t len = std::strlen(SlotColumnNames[part]);
    if (name.compare(0, len, SlotColumnNames[part]) != 0) continue;
    const std::string_view digits = name.substr(len);
    int k = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || digits[0] == '0' ||
        k < 1 || k > SlotCount) {
      return -1;
    }
    return FixedColumnCount + SlotColumnCount * (k - 1) + part;
  }
  return -1;
}

bool ReadImportHeader(ImportRun& run, CsvReader& reader) {
  int line;
  if (!ReadImportHeaderRow(run, reader, run.Problems, line)) return false;
  const std::vector<std::string>& fields = run.Header;
  std::fill(std::begin(run.ColumnOf), std::end(run.ColumnOf), -1);
  bool good = true;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const int code = ImportCode(fields[c]);
    const int column = static_cast<int>(c);
    if (code < 0) {
      AddImportProblem(run, run.Problems, line, column, "not a column name of the export");
      good = false;
    } else if (run.ColumnOf[code] >= 0) {
      AddImportProblem(run, run.Problems, line, column, "also column " + std::to_string(run.ColumnOf[code] + 1));
      good = false;
    } else {
      run.ColumnOf[code] = column;
    }
  }
  if (run.ColumnOf[KeyColumn] < 0) {
    AddImportProblem(run, run.Problems, line, -1, "the header has no key_name column");
    good = false;
  }
  return good;
}

// Checks one row; a row whose key name is sound goes into the piece.
void ReadImportRow(const ImportRun& run, ImportPiece& piece, const std::vector<std::string_view>& fields,
                   int line) {
  std::vector<ImportProblem>& problems = piece.Problems;
  if (!ImportRowWidth(run, problems, fields.size(), line)) return;
  GolferRecord record;
  std::memset(&record, 0, sizeof record);
  std::string reason;
  std::string bytes;

  const int keyColumn = run.ColumnOf[KeyColumn];
  const bool keySound = ImportKeyName(fields[static_cast<std::size_t>(keyColumn)], bytes, reason);
  if (!keySound) AddImportProblem(run, problems, line, keyColumn, reason);
  SetField(record.KeyName, bytes);
  const std::size_t before = problems.size();

  struct TextColumn { int Code; char* Field; std::size_t Width; };
  const TextColumn texts[] = {{StartColumn, record.StartDate, sizeof record.StartDate},
                              {LastColumn, record.LastName, sizeof record.LastName},
                              {FirstColumn, record.FirstName, sizeof record.FirstName}};
  for (const TextColumn& text : texts) {
    const int column = run.ColumnOf[text.Code];
    bytes.clear();
    if (column >= 0 && !ImportText(fields[static_cast<std::size_t>(column)], text.Width, bytes, reason)) {
      AddImportProblem(run, problems, line, column, reason);
    }
    SetField(text.Field, static_cast<int>(text.Width), bytes);
  }

  record.Mark = ' ';
  if (const int column = run.ColumnOf[MarkColumn]; column >= 0) {
    const auto [first, last] = ImportNumberText(fields[static_cast<std::size_t>(column)]);
    const std::string mark(first, last);
    if (mark == "*") record.Mark = '*';
    else if (!mark.empty()) AddImportProblem(run, problems, line, column, "\"" + mark + "\" is not * or empty");
  }

  int lastFilled = 0;
  for (int k = 1; k <= SlotCount; ++k) {
    ScoreSlot& slot = record.Slot[k];
    for (int part = 0; part < SlotColumnCount; ++part) {
      const int column = run.ColumnOf[FixedColumnCount + SlotColumnCount * (k - 1) + part];
      if (column < 0) continue;
      const std::string_view field = fields[static_cast<std::size_t>(column)];
      bool good;
      if (part == DatePart) good = ImportWhole(field, slot.ScoreDate, reason);
      else if (part == ScorePart) good = ImportWhole(field, slot.Score, reason);
      else if (part == RatingPart) good = ImportReal(field, slot.CourseRating, reason);
      else good = ImportReal(field, slot.SlopeRating, reason);
      if (!good) AddImportProblem(run, problems, line, column, reason);
    }
    // A slot holds a score unless all its bytes are zero.
    if (slot.ScoreDate != 0 || slot.Score != 0 || std::bit_cast<uint32_t>(slot.CourseRating) != 0 ||
        std::bit_cast<uint32_t>(slot.SlopeRating) != 0) {
      lastFilled = k;
    }
  }

  int count = lastFilled;
  if (const int column = run.ColumnOf[TotalColumn]; column >= 0) {
    const auto [first, last] = ImportNumberText(fields[static_cast<std::size_t>(column)]);
    if (first != last) {
      int given = -1;
      const auto result = std::from_chars(first, last, given);
      if (result.ec != std::errc() || result.ptr != last || given < 0 || given > 999) {
        AddImportProblem(run, problems, line, column,
                         "\"" + std::string(first, last) + "\" is not a whole number from 0 to 999");
      }
      count = given;
    }
  }
  if (!keySound) return;
  const bool sound = problems.size() == before;
  if (sound) FormImportedHandicap(record, count);
  else SetTotalScores(record, count);
  unsigned char stored[RecordSize];
  EncodeRecord(record, stored);
  piece.Records.append(reinterpret_cast<const char*>(stored), RecordSize);
  piece.Lines.push_back(line);
  piece.Sound.push_back(sound);
}

void ReadImportPiece(const ImportRun& run, std::string_view text, ImportPiece& piece) {
  // About 420 bytes a golfer with twenty scores.
  const std::size_t expected = (piece.Bytes.To - piece.Bytes.From) / 400 + 1;
  piece.Records.reserve(expected * RecordSize);
  piece.Lines.reserve(expected);
  piece.Sound.reserve(expected);
  CsvReader reader;
  StartCsv(reader, text);
  reader.Pos = piece.Bytes.From;
  reader.End = piece.Bytes.To;
  reader.Line = piece.Bytes.Line;
  std::vector<std::string_view> fields;
  std::string problem;
  for (;;) {
    int line = 0;
    int problemField = 0;
    const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
    if (row == CsvRow::End) break;
    if (row == CsvRow::Bad) {
      piece.Malformed = true;
      AddImportProblem(run, piece.Problems, line, problemField, problem);
    } else {
      ReadImportRow(run, piece, fields, line);
    }
  }
}

// Takes a piece's rows into the run, in order: its problems, the key names
// found twice (keysSeen holds views of the pieces' records), and each sound
// golfer.
void TakeImportPiece(ImportRun& run, const ImportPiece& piece, std::unordered_map<std::string_view, int>& keysSeen) {
  run.Problems.insert(run.Problems.end(), piece.Problems.begin(), piece.Problems.end());
  for (std::size_t i = 0; i < piece.Lines.size(); ++i) {
    std::string_view key(piece.Records.data() + i * RecordSize + OffKeyName, sizeof GolferRecord{}.KeyName);
    key = key.substr(0, key.find_last_not_of(' ') + 1);
    const auto [seen, added] = keysSeen.emplace(key, piece.Lines[i]);
    if (!added) {
      AddImportProblem(run, run.Problems, piece.Lines[i], run.ColumnOf[KeyColumn],
                       std::string(key) + " is also on line " + std::to_string(seen->second));
      continue;
    }
    if (!piece.Sound[i]) continue;
    run.Keys.push_back(key);
    run.Lines.push_back(piece.Lines[i]);
  }
}

// The rows after the header. A large file is read in pieces side by side;
// this thread takes each piece in order as it is done, while the later
// pieces are still being read.
void ReadImportRows(ImportRun& run, const CsvReader& reader) {
  constexpr std::size_t BytesPerPiece = std::size_t{1} << 18;
  const std::vector<CsvPiece> bytes =
      SplitCsvRows(reader, SideBySide::Parts(reader.End - reader.Pos, BytesPerPiece, 64));
  run.Pieces.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) run.Pieces[i].Bytes = bytes[i];
  // About 420 bytes a golfer with twenty scores.
  const std::size_t expected = (reader.End - reader.Pos) / 400 + 1;
  std::unordered_map<std::string_view, int> keysSeen(expected);
  run.Keys.reserve(expected);
  run.Lines.reserve(expected);
  const std::size_t headerProblems = run.Problems.size();
  bool malformed = false;
  {
    SideBySide reading(run.Pieces.size(),
                       [&](std::size_t i) { ReadImportPiece(run, reader.Text, run.Pieces[i]); });
    for (std::size_t i = 0; i < run.Pieces.size(); ++i) {
      reading.Wait(i);
      malformed = malformed || run.Pieces[i].Malformed;
      if (!malformed) TakeImportPiece(run, run.Pieces[i], keysSeen);
    }
  }
  // The cuts fall on row ends in a file that is CSV throughout (a line end
  // after an even number of quotes). Where a row is not, the reader goes on
  // at its next line end, which a cut need not match: read it in one go.
  if (malformed) {
    run.Problems.resize(headerProblems);
    run.Keys.clear();
    run.Lines.clear();
    keysSeen.clear();
    if (run.Pieces.size() > 1) {
      run.Pieces.assign(1, ImportPiece{});
      run.Pieces[0].Bytes = {reader.Pos, reader.End, reader.Line};
      ReadImportPiece(run, reader.Text, run.Pieces[0]);
    }
    TakeImportPiece(run, run.Pieces[0], keysSeen);
  }
}

// The stored key names, read without the lock for a dry run: a missing file
// holds none.
bool LoadStoredKeysToRead(std::string& failure) {
  RecordCount = 0;
  if (FileAccess(ScoresFileName, F_OK) == ENOENT) return true;
  ScoresFileContents contents;
  if (!ReadScoresFile(contents, failure)) return false;
  KeyNameOrder(contents);
  return true;
}

void CheckStoredKeys(ImportRun& run) {
  for (std::size_t i = 0; i < run.Keys.size(); ++i) {
    const std::string key(run.Keys[i]);
    if (KeyNameStored(key)) {
      AddImportProblem(run, run.Problems, run.Lines[i], run.ColumnOf[KeyColumn],
                       key + " is already in " + ScoresFileName);
    }
  }
  const long total = static_cast<long>(RecordCount) + static_cast<long>(run.Keys.size());
  if (total > KeyIndexCapacity) {
    AddImportProblem(run, run.Problems, 1, -1,
                     std::to_string(run.Keys.size()) + " golfers and the " + std::to_string(RecordCount) + " in " +
                         ScoresFileName + " make more than the " + std::to_string(KeyIndexCapacity) +
                         " a record number can name");
  }
}

std::string GolferCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " golfer" : " golfers");
}

// Appends the golfers as records RecordCount + 1 ... by the purge's swap.
// With no problem found every row was kept, sound and taken: the pieces'
// records are the golfers, in order.
int WriteImportedGolfers(const ImportRun& run) {
  std::size_t kept = 0;
  for (const ImportPiece& piece : run.Pieces) kept += piece.Lines.size();
  if (kept != run.Keys.size()) {
    CommandMessage("nothing imported: " + std::to_string(kept) + " rows kept for " + GolferCount(run.Keys.size()));
    return 1;
  }
  std::string stored(static_cast<std::size_t>(RecordCount) * RecordSize, '\0');
  if (RecordCount > 0) ReadRecordBlock(1, RecordCount, reinterpret_cast<unsigned char*>(stored.data()));
  std::vector<std::string_view> records = {stored};
  for (const ImportPiece& piece : run.Pieces) records.push_back(piece.Records);
  std::string failure;
  const bool replaced = ReplaceScoresFile(records, failure);
  if (!replaced) {
    CommandMessage("nothing imported: " + failure);
    return 1;
  }
  std::printf("Added %s to %s.\n", GolferCount(run.Keys.size()).c_str(), ScoresFileName);
  // The new golfers' scores into the history; had this been cut short, the
  // next start or command would take them in.
  if (failure.empty()) HistoryCatchUp(HistoryFromImport, failure);
  if (!failure.empty()) {
    CommandMessage(failure);
    return 1;
  }
  return 0;
}

}  // namespace

int RunImport(int argc, char** argv) {
  static const option Options[] = {{"dry-run", no_argument, nullptr, 'n'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
  bool dryRun = false;
  opterr = 0;
  optind = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":nh", Options, nullptr)) != -1) {
    if (c == 'n') dryRun = true;
    else if (c == 'h') return ShowUsage();
    else return UsageError(OptionProblem(c, argv));
  }
  if (optind >= argc) return UsageError("import needs the CSV file to read");
  if (argc - optind > 1) return UsageError(std::string("import reads one file; '") + argv[optind + 1] + "' is one too many");

  ImportRun run;
  run.FileName = argv[optind];
  FileBytes text;
  std::string failure;
  if (!ReadWholeFile(UserPath(run.FileName).c_str(), text, failure)) {
    CommandMessage(failure);
    return 1;
  }
  CsvReader reader;
  StartCsv(reader, text.View());
  if (ReadImportHeader(run, reader)) ReadImportRows(run, reader);

  int status = 0;
  if (dryRun) {
    if (!LoadStoredKeysToRead(failure)) {
      CommandMessage(failure);
      return 1;
    }
  } else if (run.Problems.empty() || FileAccess(ScoresFileName, F_OK) == 0) {
    // The lock is held from before the stored key names are looked at to
    // after the new file is in place.
    const std::string refusal = ClaimScoresFile();
    if (!refusal.empty()) {
      if (!run.Problems.empty()) ReportImportProblems(run.Problems, run.FileName);
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return 1;
    }
    LoadKeyIndex();
  } else {
    RecordCount = 0;
  }
  CheckStoredKeys(run);

  if (!run.Problems.empty()) status = ReportImportProblems(run.Problems, run.FileName);
  else if (dryRun) {
    std::printf("%s would be added to %s (dry run: nothing written).\n", GolferCount(run.Keys.size()).c_str(),
                ScoresFileName);
  } else if (run.Keys.empty()) {
    std::printf("Added no golfers to %s.\n", ScoresFileName);
  } else {
    status = WriteImportedGolfers(run);
  }
  std::fflush(stdout);
  CloseScoresFile();
  return status;
}
