// parlenza import FILE [--update] [--dry-run]: adds the golfers of a CSV
// file (and with --update takes its values for the golfers stored), all of
// them or, when any row has a problem, none.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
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
#include "cli/csvguard.h"
#include "cli/golfercsv.h"
#include "cli/importcsv.h"
#include "cli/records.h"
#include "store/history.h"
#include "cli/sidebyside.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/purge.h"
#include "files/files.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

// A column's place in the record: 0..7 the fixed columns in the export's
// order, then FixedColumnCount + 4 * (k - 1) + part for slot k.
constexpr int ImportCodeCount = FixedColumnCount + SlotColumnCount * SlotCount;
// The largest file taken: 2 KiB for each golfer a file can add, nearly twice
// the longest row the export writes. A larger one is refused before it is
// read; within it every row is at most CsvRowMost bytes.
constexpr std::size_t ImportBytesMost = std::size_t{2048} * KeyIndexCapacity;
enum ImportFixed { KeyColumn, StartColumn, LastColumn, FirstColumn, TotalColumn, HandicapColumn,
                   MarkColumn, WhsColumn };
enum ImportSlotPart { DatePart, ScorePart, RatingPart, SlopePart };

// The rows of one piece of the file, read apart from the others. A row whose
// key name is sound is kept, so duplicates are found across the pieces; a
// sound row is kept as the record to be written, its handicap formed.
struct ImportPiece {
  CsvPiece Bytes;
  std::size_t RowsMost = SIZE_MAX;   // rows read at most; the next one is not read
  int StopLine = 0;                  // the line of that row, when there is one
  bool Malformed = false;            // a row that is not CSV: the cuts may be wrong
  ImportProblems Problems;
  std::string Records;               // 301 bytes a row kept
  std::vector<int> Lines;            // the line each kept row starts on
  std::vector<char> Sound;           // no problem in the row but its key's
};

struct ImportRun : ImportSource {
  int ColumnOf[ImportCodeCount] = {}; // the CSV column of each code, or -1
  long Stored = 0;                   // the golfers in Scores.Ran as the reading began
  bool Stopped = false;              // the golfers too many for a record number: read no further
  bool Update = false;               // --update: a stored key name takes the file's values
  ImportProblems Problems;
  std::vector<ImportPiece> Pieces;
  std::vector<std::string_view> Keys;  // each golfer to be added: the key name, trimmed
  std::vector<int> Lines;            // and the line its row starts on
};

// NaN and the infinities are no rating or slope, and check reports them:
// refused as they are read.
bool Finite(std::string_view field, float value, std::string& reason) {
  if (!std::isnan(value) && !std::isinf(value)) return true;
  reason = "\"" + ShownField(field) + "\" is " + (std::isnan(value) ? "NaN" : "infinite") +
           ", not a number a rating or slope can be";
  return false;
}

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
  ImportProblems& problems = piece.Problems;
  if (!ImportRowWidth(run, problems, fields.size(), line)) return;
  GolferRecord record;
  std::memset(&record, 0, sizeof record);
  std::string reason;
  std::string bytes;

  const int keyColumn = run.ColumnOf[KeyColumn];
  // The texts as the export guards them against formulas (cli/csvguard.h).
  const std::string_view keyField = CsvUnguardedField(fields[static_cast<std::size_t>(keyColumn)]);
  const bool keySound = ImportKeyName(keyField, bytes, reason);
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
    if (column >= 0 &&
        !ImportText(CsvUnguardedField(fields[static_cast<std::size_t>(column)]), text.Width, bytes, reason)) {
      AddImportProblem(run, problems, line, column, reason);
    }
    SetField(text.Field, static_cast<int>(text.Width), bytes);
  }

  record.Mark = ' ';
  if (const int column = run.ColumnOf[MarkColumn]; column >= 0) {
    const auto [first, last] = ImportNumberText(fields[static_cast<std::size_t>(column)]);
    const std::string mark(first, last);
    if (mark == "*") {
      record.Mark = '*';
    } else if (!mark.empty()) {
      AddImportProblem(run, problems, line, column, "\"" + ShownField(mark) + "\" is not * or empty");
    }
  }

  int lastFilled = 0;
  for (int k = 1; k <= SlotCount; ++k) {
    ScoreSlot& slot = record.Slot[k];
    for (int part = 0; part < SlotColumnCount; ++part) {
      const int column = run.ColumnOf[FixedColumnCount + SlotColumnCount * (k - 1) + part];
      if (column < 0) continue;
      const std::string_view field = fields[static_cast<std::size_t>(column)];
      bool good;
      if (part == DatePart) {
        good = ImportWhole(field, slot.ScoreDate, reason);
      } else if (part == ScorePart) {
        good = ImportWhole(field, slot.Score, reason);
      } else if (part == RatingPart) {
        good = ImportReal(field, slot.CourseRating, reason) && Finite(field, slot.CourseRating, reason);
      } else {
        good = ImportReal(field, slot.SlopeRating, reason) && Finite(field, slot.SlopeRating, reason);
      }
      if (!good) AddImportProblem(run, problems, line, column, reason);
    }
    if (!SlotIsEmpty(slot)) lastFilled = k;
  }

  int count = lastFilled;
  if (const int column = run.ColumnOf[TotalColumn]; column >= 0) {
    const auto [first, last] = ImportNumberText(fields[static_cast<std::size_t>(column)]);
    if (first != last) {
      int given = -1;
      const auto result = std::from_chars(first, last, given);
      if (result.ec != std::errc() || result.ptr != last || given < 0 || given > 999) {
        AddImportProblem(run, problems, line, column,
                         "\"" + ShownField(std::string_view(first, static_cast<std::size_t>(last - first))) +
                             "\" is not a whole number from 0 to 999");
      }
      count = given;
    }
  }
  if (!keySound) return;
  bool sound = problems.size() == before;
  if (sound) {
    FormImportedHandicap(record, count);
    // As check reports it: a handicap no one can use.
    if (std::isnan(record.Handicap) || std::isinf(record.Handicap)) {
      AddImportProblem(run, problems, line, -1,
                       std::string("the handicap its scores give is ") +
                           (std::isnan(record.Handicap) ? "NaN" : "infinite"));
      sound = false;
    }
  } else {
    SetTotalScores(record, count);
  }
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
  for (std::size_t rows = 0;; ++rows) {
    int line = 0;
    int problemField = 0;
    const CsvRow row = NextCsvRow(reader, fields, line, problem, problemField);
    if (row == CsvRow::End) break;
    if (rows == piece.RowsMost) {
      piece.StopLine = line;
      break;
    }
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
  run.Problems.Take(piece.Problems);
  for (std::size_t i = 0; i < piece.Lines.size(); ++i) {
    std::string_view key(piece.Records.data() + i * RecordSize + OffKeyName, sizeof GolferRecord{}.KeyName);
    key = key.substr(0, key.find_last_not_of(' ') + 1);
    const auto [seen, added] = keysSeen.emplace(key, piece.Lines[i]);
    if (!added) {
      AddImportProblem(run, run.Problems, piece.Lines[i], run.ColumnOf[KeyColumn],
                       CsvText(key.data(), key.size()) + " is also on line " + std::to_string(seen->second));
      continue;
    }
    if (!piece.Sound[i]) continue;
    run.Keys.push_back(key);
    run.Lines.push_back(piece.Lines[i]);
  }
}

// The golfers the file may add: as many as record numbers are left.
std::size_t GolfersLeft(const ImportRun& run) {
  return run.Stored >= KeyIndexCapacity ? 0 : static_cast<std::size_t>(KeyIndexCapacity - run.Stored);
}

// Reads the rows of the one piece there is, no more than GolfersLeft, and
// says where it stopped when there are more.
void ReadImportInOnePiece(ImportRun& run, const CsvReader& reader,
                          std::unordered_map<std::string_view, int>& keysSeen) {
  run.Pieces.assign(1, ImportPiece{});
  ImportPiece& piece = run.Pieces[0];
  piece.Bytes = {reader.Pos, reader.End, reader.Line};
  piece.RowsMost = GolfersLeft(run);
  ReadImportPiece(run, reader.Text, piece);
  TakeImportPiece(run, piece, keysSeen);
  if (piece.StopLine == 0) return;
  run.Stopped = true;
  AddImportProblem(run, run.Problems, piece.StopLine, -1,
                   "golfer " + std::to_string(piece.RowsMost + 1) + " of the file and the " +
                       std::to_string(run.Stored) + " in " + ScoresFileName + " make more than the " +
                       std::to_string(KeyIndexCapacity) + " a record number can name; the file is read no further");
}

// The rows after the header. A large file is read in pieces side by side;
// this thread takes each piece in order as it is done, while the later
// pieces are still being read. A file with more lines than golfers can be
// added is read in one piece that stops at the first golfer too many, so
// that no more rows are held than a club can have.
void ReadImportRows(ImportRun& run, const CsvReader& reader) {
  // About 420 bytes a golfer with twenty scores.
  const std::size_t expected = (reader.End - reader.Pos) / 400 + 1;
  std::unordered_map<std::string_view, int> keysSeen(expected);
  run.Keys.reserve(expected);
  run.Lines.reserve(expected);
  const std::size_t headerProblems = run.Problems.size();
  // Every row begins a line: at most this many rows.
  const std::size_t lines = static_cast<std::size_t>(
      std::count(reader.Text.data() + reader.Pos, reader.Text.data() + reader.End, '\n')) + 1;
  if (lines > GolfersLeft(run)) {
    ReadImportInOnePiece(run, reader, keysSeen);
    return;
  }
  constexpr std::size_t BytesPerPiece = std::size_t{1} << 18;
  const std::vector<CsvPiece> bytes =
      SplitCsvRows(reader, SideBySide::Parts(reader.End - reader.Pos, BytesPerPiece, 64));
  run.Pieces.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) run.Pieces[i].Bytes = bytes[i];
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
    run.Problems.KeepFirst(headerProblems);
    run.Keys.clear();
    run.Lines.clear();
    keysSeen.clear();
    ReadImportInOnePiece(run, reader, keysSeen);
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
  std::size_t added = 0;
  for (std::size_t i = 0; i < run.Keys.size(); ++i) {
    const std::string key(run.Keys[i]);
    if (!KeyNameStored(key)) {
      ++added;
    } else if (!run.Update) {
      AddImportProblem(run, run.Problems, run.Lines[i], run.ColumnOf[KeyColumn],
                       CsvText(key.data(), key.size()) + " is already in " + ScoresFileName);
    }
  }
  const long total = static_cast<long>(RecordCount) + static_cast<long>(added);
  if (total > KeyIndexCapacity && !run.Stopped) {
    AddImportProblem(run, run.Problems, 1, -1,
                     std::to_string(added) + " golfers and the " + std::to_string(RecordCount) + " in " +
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

// What --update does to the stored golfers: Stored (RecordCount records, as
// stored) with the changed golfers in their places, Added the new ones, and
// for a dry run the changes line by line.
struct ImportUpdate {
  std::string Stored;
  std::string Added;
  std::size_t Changed = 0, AddedCount = 0;
  std::vector<std::string> Lines;
};

std::string ShownText(const char* field, std::size_t width) {
  return "\"" + ShownField(CsvText(field, width)) + "\"";
}

std::string ShownReal(float value) {
  std::string text;
  AppendCsvReal(text, value);
  return text;
}

// One field's change, "SMITH: last_name \"Smtih\" -> \"Smith\"", when before
// and after differ.
void NoteChange(ImportUpdate& update, const std::string& key, const std::string& name, const std::string& before,
                const std::string& after) {
  if (before != after) update.Lines.push_back(key + ": " + name + " " + before + " -> " + after);
}

// The stored golfer with the file's values for the columns the file has;
// the handicap formed again when the slots or the count changed. false when
// that handicap is one no one can use (the problem added).
bool MergeGolfer(ImportRun& run, int line, const GolferRecord& file, GolferRecord& merged, ImportUpdate& update) {
  const GolferRecord stored = merged;
  struct TextColumn { int Code; char* To; const char* From; std::size_t Width; };
  const TextColumn texts[] = {{StartColumn, merged.StartDate, file.StartDate, sizeof merged.StartDate},
                              {LastColumn, merged.LastName, file.LastName, sizeof merged.LastName},
                              {FirstColumn, merged.FirstName, file.FirstName, sizeof merged.FirstName}};
  for (const TextColumn& text : texts) {
    if (run.ColumnOf[text.Code] >= 0) std::memcpy(text.To, text.From, text.Width);
  }
  if (run.ColumnOf[MarkColumn] >= 0) merged.Mark = file.Mark;
  bool slotsChanged = false;
  int lastFilled = 0;
  for (int k = 1; k <= SlotCount; ++k) {
    ScoreSlot& slot = merged.Slot[k];
    const ScoreSlot& from = file.Slot[k];
    const int first = FixedColumnCount + SlotColumnCount * (k - 1);
    if (run.ColumnOf[first + DatePart] >= 0) slot.ScoreDate = from.ScoreDate;
    if (run.ColumnOf[first + ScorePart] >= 0) slot.Score = from.Score;
    if (run.ColumnOf[first + RatingPart] >= 0) slot.CourseRating = from.CourseRating;
    if (run.ColumnOf[first + SlopePart] >= 0) slot.SlopeRating = from.SlopeRating;
    const ScoreSlot& old = stored.Slot[k];
    slotsChanged = slotsChanged || slot.ScoreDate != old.ScoreDate || slot.Score != old.Score ||
                   std::bit_cast<uint32_t>(slot.CourseRating) != std::bit_cast<uint32_t>(old.CourseRating) ||
                   std::bit_cast<uint32_t>(slot.SlopeRating) != std::bit_cast<uint32_t>(old.SlopeRating);
    if (!SlotIsEmpty(slot)) lastFilled = k;
  }
  // The count the file gives (or its rows' last filled slot, as import
  // takes it); without the column, a count past the slots stays, one within
  // them follows the slots when they changed.
  const int storedCount = TotalScoresValue(stored);
  int count = storedCount;
  if (run.ColumnOf[TotalColumn] >= 0) count = TotalScoresValue(file);
  else if (slotsChanged) count = storedCount > SlotCount ? storedCount : lastFilled;
  if (slotsChanged || count != storedCount) {
    FormImportedHandicap(merged, count);
    if (std::isnan(merged.Handicap) || std::isinf(merged.Handicap)) {
      AddImportProblem(run, run.Problems, line, -1,
                       std::string("the handicap its scores give is ") +
                           (std::isnan(merged.Handicap) ? "NaN" : "infinite"));
      return false;
    }
  }

  const std::string key = CsvText(merged.KeyName, sizeof merged.KeyName);
  NoteChange(update, key, FixedColumnNames[StartColumn], ShownText(stored.StartDate, sizeof stored.StartDate),
             ShownText(merged.StartDate, sizeof merged.StartDate));
  NoteChange(update, key, FixedColumnNames[LastColumn], ShownText(stored.LastName, sizeof stored.LastName),
             ShownText(merged.LastName, sizeof merged.LastName));
  NoteChange(update, key, FixedColumnNames[FirstColumn], ShownText(stored.FirstName, sizeof stored.FirstName),
             ShownText(merged.FirstName, sizeof merged.FirstName));
  NoteChange(update, key, "total_scores", std::to_string(storedCount), std::to_string(TotalScoresValue(merged)));
  NoteChange(update, key, "handicap", ShownReal(stored.Handicap), ShownReal(merged.Handicap));
  NoteChange(update, key, "mark", stored.Mark == '*' ? "*" : "\"\"", merged.Mark == '*' ? "*" : "\"\"");
  for (int k = 1; k <= SlotCount; ++k) {
    const ScoreSlot& old = stored.Slot[k];
    const ScoreSlot& slot = merged.Slot[k];
    const std::string n = std::to_string(k);
    NoteChange(update, key, SlotColumnNames[DatePart] + n, std::to_string(old.ScoreDate), std::to_string(slot.ScoreDate));
    NoteChange(update, key, SlotColumnNames[ScorePart] + n, std::to_string(old.Score), std::to_string(slot.Score));
    NoteChange(update, key, SlotColumnNames[RatingPart] + n, ShownReal(old.CourseRating), ShownReal(slot.CourseRating));
    NoteChange(update, key, SlotColumnNames[SlopePart] + n, ShownReal(old.SlopeRating), ShownReal(slot.SlopeRating));
  }
  return true;
}

// Goes through the file's golfers (every row sound: no problem was found)
// against the stored ones (count records as stored).
void PlanUpdate(ImportRun& run, std::string stored, ImportUpdate& update) {
  update.Stored = std::move(stored);
  const std::size_t count = update.Stored.size() / RecordSize;
  std::unordered_map<std::string_view, std::size_t> places(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view key(update.Stored.data() + i * RecordSize + OffKeyName, sizeof GolferRecord{}.KeyName);
    places.emplace(key.substr(0, key.find_last_not_of(' ') + 1), i);
  }
  std::size_t golfer = 0;
  for (const ImportPiece& piece : run.Pieces) {
    for (std::size_t i = 0; i < piece.Lines.size(); ++i, ++golfer) {
      const char* bytes = piece.Records.data() + i * RecordSize;
      std::string_view key(bytes + OffKeyName, sizeof GolferRecord{}.KeyName);
      key = key.substr(0, key.find_last_not_of(' ') + 1);
      const auto place = places.find(key);
      if (place == places.end()) {
        update.Added.append(bytes, RecordSize);
        ++update.AddedCount;
        update.Lines.push_back(CsvText(key.data(), key.size()) + ": added");
        continue;
      }
      GolferRecord file, merged;
      DecodeRecord(reinterpret_cast<const unsigned char*>(bytes), file);
      unsigned char* storedBytes = reinterpret_cast<unsigned char*>(update.Stored.data() + place->second * RecordSize);
      DecodeRecord(storedBytes, merged);
      const std::size_t lines = update.Lines.size();
      if (!MergeGolfer(run, piece.Lines[i], file, merged, update)) continue;
      if (update.Lines.size() == lines) continue;
      ++update.Changed;
      EncodeRecord(merged, storedBytes);
    }
  }
}

// The stored golfers as they are now: under the lock, or for a dry run read
// without it (none when there is no file).
bool StoredForUpdate(bool dryRun, std::string& stored, std::string& failure) {
  if (dryRun) {
    stored.clear();
    if (FileAccess(ScoresFileName, F_OK) == ENOENT) return true;
    ScoresFileBytes file;
    if (!ReadScoresBytes(file, failure)) return false;
    stored.assign(file.Bytes.Data.get(), file.Count * RecordSize);
    return true;
  }
  stored.assign(static_cast<std::size_t>(RecordCount) * RecordSize, '\0');
  if (RecordCount > 0) ReadRecordBlock(1, RecordCount, reinterpret_cast<unsigned char*>(stored.data()));
  return true;
}

// --update: the whole new file by the purge's swap, then the history caught
// up from it, which takes a changed slot as a correction.
int UpdateGolfers(ImportRun& run, bool dryRun) {
  std::string stored, failure;
  if (!StoredForUpdate(dryRun, stored, failure)) {
    CommandMessage(failure);
    return 1;
  }
  ImportUpdate update;
  PlanUpdate(run, std::move(stored), update);
  if (!run.Problems.empty()) return ReportImportProblems(run.Problems, run.FileName);
  if (dryRun) {
    for (const std::string& line : update.Lines) std::printf("%s\n", line.c_str());
    std::printf("%s would be updated and %zu added in %s (dry run: nothing written).\n",
                GolferCount(update.Changed).c_str(), update.AddedCount, ScoresFileName);
    return 0;
  }
  if (update.Changed == 0 && update.AddedCount == 0) {
    std::printf("Updated no golfers and added none in %s.\n", ScoresFileName);
    return 0;
  }
  const bool replaced = ReplaceScoresFile({update.Stored, update.Added}, failure);
  if (!replaced) {
    CommandMessage("nothing imported: " + failure);
    return 1;
  }
  std::printf("Updated %s and added %zu in %s.\n", GolferCount(update.Changed).c_str(), update.AddedCount,
              ScoresFileName);
  if (failure.empty()) HistoryCatchUp(HistoryFromImport, failure);
  if (!failure.empty()) {
    CommandMessage(failure);
    return 1;
  }
  return 0;
}

// Takes the lock and the stored golfers' key names. A file that holds none
// needs no index (and makes no history); one claimed after the rows were
// checked against none (it was missing) has its key names checked now.
// false, with the message shown, when the file is refused.
bool ClaimForImport(ImportRun& run, bool late) {
  std::string refusal;
  if (!ClaimScoresFile(refusal)) {
    if (!run.Problems.empty()) ReportImportProblems(run.Problems, run.FileName);
    CommandMessage(refusal);
    return false;
  }
  if (ScoresFileRecordCount() == 0) {
    RecordCount = 0;
    return true;
  }
  LoadKeyIndex();
  if (late) CheckStoredKeys(run);
  return true;
}

}  // namespace

int RunImport(int argc, char** argv) {
  bool dryRun = false;
  bool update = false;
  ImportDialect dialect;
  OptionReader options("import", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 'n') {
      dryRun = true;
    } else if (c == 'u') {
      update = true;
    } else if (c >= ImportSeparatorOption && c <= ImportEncodingOption) {
      std::string problem;
      if (!TakeImportDialectOption(c, optarg, dialect, problem)) return UsageError(problem);
    } else {
      return options.Stop(c);
    }
  }
  if (optind >= argc) return UsageError("import needs the CSV file to read");
  if (argc - optind > 1) return UsageError(std::string("import reads one file; '") + argv[optind + 1] + "' is one too many");

  ImportRun run;
  run.FileName = argv[optind];
  // What the file may add is known before it is read: the golfers stored
  // now (under the lock they are counted again).
  struct stat stored;
  run.Stored = FileStatPath(ScoresFileName, stored) == 0 && S_ISREG(stored.st_mode)
                   ? static_cast<long>(stored.st_size / RecordSize)
                   : 0;
  // The stored golfers a file updates take no record number.
  run.Update = update;
  if (update) run.Stored = 0;
  FileBytes text;
  std::string failure;
  bool tooLarge;
  if (!ReadImportInput(argv[optind], run.FileName, text, failure, tooLarge, ImportBytesMost)) {
    if (tooLarge) {
      failure = "nothing imported: " + failure + ", more than " + std::to_string(KeyIndexCapacity) +
                " golfers can fill (2048 bytes each, the longest row of the export is about 1100)";
    }
    CommandMessage(failure);
    return 1;
  }
  if (!NormalizeImportText(dialect, run.FileName, text, failure)) {
    CommandMessage("nothing imported: " + failure);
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
  } else if (FileStatPath(ScoresFileName, stored) == 0) {
    // The lock is held from before the stored key names are looked at to
    // after the new file is in place.
    if (!ClaimForImport(run, false)) return 1;
  } else {
    // None to claim: it is made only once there is something to write.
    RecordCount = 0;
  }
  CheckStoredKeys(run);

  if (!run.Problems.empty()) status = ReportImportProblems(run.Problems, run.FileName);
  else if (update && dryRun) status = UpdateGolfers(run, true);
  else if (dryRun) {
    std::printf("%s would be added to %s (dry run: nothing written).\n", GolferCount(run.Keys.size()).c_str(),
                ScoresFileName);
  } else if (run.Keys.empty()) {
    std::printf("Added no golfers to %s.\n", ScoresFileName);
  } else if (!ScoresFileIsOpen() && !ClaimForImport(run, true)) {
    status = 1;
  } else if (!run.Problems.empty()) {
    // Found under the lock just taken: golfers stored meanwhile.
    status = ReportImportProblems(run.Problems, run.FileName);
  } else {
    status = update ? UpdateGolfers(run, false) : WriteImportedGolfers(run);
  }
  std::fflush(stdout);
  CloseScoresFileUnlessWritten();
  return status;
}

namespace {
constexpr CommandOption ImportOwnOptions[] = {
    {"dry-run", 'n', nullptr, "check the file and report, write nothing (with --update: list the changes)"},
    {"update", 'u', nullptr, "stored golfers take the file's values for its columns"}};
constexpr auto ImportOptions = WithImportDialect(ImportOwnOptions);
}  // namespace

const CommandEntry ImportCommand = {.Name = "import",
                                    .Synopsis = "FILE [--update] [--dry-run]",
                                    .Summary = "add the golfers of a CSV file (FILE - is standard input)",
                                    .Options = ImportOptions,
                                    .Run = RunImport};
