#include "store/history.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "console/platform.h"
#include "handicap/calendar.h"
#include "handicap/whs.h"
#include "handicap/whs_history.h"
#include "files/files.h"
#include "files/sqlitevfs.h"
#include "store/storefile.h"

const char* const HistoryFromScreens = "screens";
const char* const HistoryFromImport = "import";
const char* const HistoryFromSeed = "seeded";
const char* const HistoryFromRecovery = "recovered";
const char* const HistoryFromFile = "history import";

std::string HistoryNow() {
  const std::tm now = PlatformNow();
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

namespace {

// The schema's version, in PRAGMA user_version; HistoryMigrate takes an older
// file up one version at a time.
constexpr int HistorySchemaVersion = 2;

// The indexes of the scores and the golfers, as the schema makes them; a
// bulk load into empty tables drops them and makes them again after it.
#define HISTORY_SCORES_INDEX "CREATE INDEX scores_by_golfer ON scores(key_name, played_on, id);"
#define HISTORY_DIGEST_INDEX "CREATE INDEX golfers_digest ON golfers(key_name, digest);"

// scores: one row per score ever held. golfers: per golfer in "Scores.Ran",
// its slots as last taken in (the digest compared at every start, the bytes
// and the row standing in each slot for working out what a write changed)
// and the index after every score held.
const char* const HistorySchemaV1 =
    "CREATE TABLE scores("
    " id INTEGER PRIMARY KEY,"
    " key_name BLOB NOT NULL,"
    " played_on TEXT NOT NULL,"
    " typed_date INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " rating REAL,"   // NULL: not a number
    " slope REAL,"
    " pcc INTEGER NOT NULL DEFAULT 0,"
    " differential_tenths INTEGER,"
    " source TEXT NOT NULL,"
    " entered_at TEXT NOT NULL,"
    " corrected_at TEXT,"
    " purged_on TEXT);"
    HISTORY_SCORES_INDEX
    "CREATE TABLE golfers("
    " key_name BLOB PRIMARY KEY,"
    " digest INTEGER NOT NULL,"
    " slots BLOB NOT NULL,"
    " slot_rows BLOB NOT NULL,"
    " whs_index INTEGER,"
    " low_index INTEGER,"
    " adjustment TEXT NOT NULL DEFAULT '');"
    HISTORY_DIGEST_INDEX
    // The club's digest as the history last took it in: one value compared
    // at start-up, so that a club in step costs no read of the golfers.
    "CREATE TABLE club(id INTEGER PRIMARY KEY CHECK (id = 1), digest INTEGER NOT NULL);"
    "INSERT INTO club VALUES(1, 0);";

// Version 2 adds the club's tee sets, one row per course, tee and gender,
// in the order they were imported. The rating and slope are the decimal
// texts as typed, so that nothing is lost to a binary fraction.
const char* const HistorySchemaV2 =
    "CREATE TABLE tees("
    " id INTEGER PRIMARY KEY,"
    " course TEXT NOT NULL,"
    " tee TEXT NOT NULL,"
    " gender TEXT NOT NULL CHECK (gender IN ('M', 'F')),"
    " par INTEGER NOT NULL,"
    " rating TEXT NOT NULL,"
    " slope TEXT NOT NULL,"
    " UNIQUE (course COLLATE NOCASE, tee COLLATE NOCASE, gender));";

// The indexes of each golfer as HistoryCurrentIndexes reads them, beside
// the key name: a scan of a few pages instead of the whole golfers table
// (its slots). No schema step: a file of version 2 reads the same without
// it, and an older Parlenza keeps it up as SQLite keeps any index. Made by
// the catch-up's writes (the lock held).
const char* const GolfersIndexSql =
    "CREATE INDEX IF NOT EXISTS golfers_index ON golfers(key_name, whs_index, low_index, adjustment);";

// The step that takes a file from version n - 1 to n.
const char* const HistorySchemaSteps[] = {HistorySchemaV1, HistorySchemaV2};
static_assert(sizeof HistorySchemaSteps / sizeof HistorySchemaSteps[0] == HistorySchemaVersion);

sqlite3* HistoryDb = nullptr;

// The bytes of a record the history follows: TotalScores and the twenty
// slots, as stored.
constexpr int TrackedSlotBytes = SlotCount * SlotSize;

bool HistoryFailed(const std::string& doing, std::string& failure) {
  failure = FileFailure(doing, HistoryFileName, HistoryDb != nullptr ? sqlite3_errmsg(HistoryDb) : "out of memory");
  return false;
}

bool HistoryExec(const char* sql, std::string& failure) {
  char* message = nullptr;
  if (sqlite3_exec(HistoryDb, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  failure = FileFailure("write", HistoryFileName, message != nullptr ? message : "unknown error");
  sqlite3_free(message);
  return false;
}

// A prepared statement, made once per open.
struct HistoryStatement {
  const char* Sql;
  sqlite3_stmt* Stmt;
};
HistoryStatement InsertScore{
    "INSERT INTO scores(key_name, played_on, typed_date, score, rating, slope, pcc,"
    " differential_tenths, source, entered_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
    nullptr};
HistoryStatement PutGolfer{
    "INSERT OR REPLACE INTO golfers(key_name, digest, slots, slot_rows, whs_index, low_index, adjustment)"
    " VALUES(?,?,?,?,?,?,?)",
    nullptr};
HistoryStatement GetGolfer{"SELECT slots, slot_rows FROM golfers WHERE key_name = ?", nullptr};
HistoryStatement GolferScores{
    "SELECT played_on, differential_tenths FROM scores WHERE key_name = ? AND corrected_at IS NULL"
    " AND purged_on IS NULL ORDER BY played_on, id",
    nullptr};
HistoryStatement MarkCorrected{"UPDATE scores SET corrected_at = ? WHERE id = ?", nullptr};
HistoryStatement MarkPurged{
    "UPDATE scores SET purged_on = ? WHERE key_name = ? AND purged_on IS NULL", nullptr};
HistoryStatement DropGolfer{"DELETE FROM golfers WHERE key_name = ?", nullptr};
HistoryStatement RenameScores{
    "UPDATE scores SET key_name = ? WHERE key_name = ? AND purged_on IS NULL", nullptr};
HistoryStatement ReplaceHeld{
    "UPDATE scores SET corrected_at = ? WHERE key_name = ? AND corrected_at IS NULL AND purged_on IS NULL",
    nullptr};
HistoryStatement* const HistoryStatements[] = {&InsertScore, &PutGolfer,    &GetGolfer,    &GolferScores,
                                               &MarkCorrected, &MarkPurged, &DropGolfer, &RenameScores,
                                               &ReplaceHeld};

// Prepared on first use, so that a start that finds the club in step
// prepares none. One that cannot be prepared is null, and the step on it
// fails with SQLite's reason.
sqlite3_stmt* Ready(HistoryStatement& s) {
  if (s.Stmt == nullptr) sqlite3_prepare_v3(HistoryDb, s.Sql, -1, SQLITE_PREPARE_PERSISTENT, &s.Stmt, nullptr);
  sqlite3_reset(s.Stmt);
  sqlite3_clear_bindings(s.Stmt);
  return s.Stmt;
}

bool StepDone(sqlite3_stmt* stmt, std::string& failure) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || HistoryFailed("write", failure);
}

// Bound where it is: every statement is stepped and reset while the key it
// was given lasts, and the next use binds afresh (Ready).
void BindKey(sqlite3_stmt* stmt, int at, const char* key) {
  sqlite3_bind_blob(stmt, at, key, sizeof GolferRecord::KeyName, SQLITE_STATIC);
}

// The one whole number a query (a pragma, a count) answers.
bool QueryWhole(const char* sql, int& value, std::string& failure) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, sql, -1, &stmt, nullptr) != SQLITE_OK) return HistoryFailed("read", failure);
  const int rc = sqlite3_step(stmt);
  value = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW || HistoryFailed("read", failure);
}

// The file's PRAGMA user_version.
bool SchemaVersion(int& version, std::string& failure) { return QueryWhole("PRAGMA user_version", version, failure); }

// A version this program cannot take up: a newer one, or one below 0,
// which no Parlenza writes.
bool UnknownSchema(int version, std::string& failure) {
  failure = std::string(HistoryFileName) +
            (version < 0 ? " has a schema no Parlenza wrote (" : " was written by a newer Parlenza (") + "schema " +
            std::to_string(version) + "); this one knows schema " + std::to_string(HistorySchemaVersion);
  return false;
}

bool HistoryMigrate(std::string& failure) {
  int version = 0;
  if (!SchemaVersion(version, failure)) return false;
  if (version == HistorySchemaVersion) return true;
  if (version < 0 || version > HistorySchemaVersion) return UnknownSchema(version, failure);
  // A rollback journal, not WAL: the folder may be shared between machines,
  // where WAL's shared memory does not reach. (Set outside a transaction.)
  if (version == 0 && !HistoryExec("PRAGMA journal_mode = DELETE", failure)) return false;
  // Each step takes the file one version up, in a transaction of its own
  // with the version itself, so a cut leaves it wholly at one version. The
  // version is read again inside: another copy may have just taken the
  // same step.
  while (version < HistorySchemaVersion) {
    if (!HistoryExec("BEGIN IMMEDIATE", failure)) return false;
    bool ok = SchemaVersion(version, failure) && (version >= 0 || UnknownSchema(version, failure));
    if (ok && version < HistorySchemaVersion) {
      ok = HistoryExec(HistorySchemaSteps[version], failure) &&
           HistoryExec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str(), failure);
      ++version;
    }
    if (!ok || !HistoryExec("COMMIT", failure)) {
      sqlite3_exec(HistoryDb, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  return version == HistorySchemaVersion || UnknownSchema(version, failure);
}


uint64_t DigestWord(const unsigned char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

uint64_t DigestMix(uint64_t h, uint64_t word) {
  h = (h ^ word) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The digest of what the history follows of a record's 301 bytes: the
// count and the slots. It only has to tell a change, not stand an attack:
// each 64-bit word times an odd number of its own (so a change of any one
// word always shows in the sum), then mixed. The products are
// independent of one another, which keeps the start-up's pass quick.
constexpr int DigestWords = TrackedSlotBytes / 8;
struct DigestFactors {
  uint64_t Of[DigestWords];
  constexpr DigestFactors() : Of() {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < DigestWords; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      Of[i] = x | 1u;
    }
  }
};
constexpr DigestFactors SlotFactors;

int64_t SlotsDigest(const unsigned char* bytes) {
  const unsigned char* slots = bytes + OffSlots;
  uint64_t sum = 0;
#pragma GCC unroll 30
  for (int i = 0; i < DigestWords; ++i) sum += DigestWord(slots + 8 * i) * SlotFactors.Of[i];
  uint64_t count = 0;
  std::memcpy(&count, bytes + OffTotalScores, 3);
  return static_cast<int64_t>(DigestMix(DigestMix(sum, count), sum >> 32));
}

// One record's part of the club's digest: its key name and its slots.
uint64_t RecordDigest(const unsigned char* bytes) {
  uint64_t h = static_cast<uint64_t>(SlotsDigest(bytes));
  h = DigestMix(h, DigestWord(bytes + OffKeyName));
  h = DigestMix(h, DigestWord(bytes + OffKeyName + 8));
  uint64_t tail = 0;
  std::memcpy(&tail, bytes + OffKeyName + 16, 4);
  return DigestMix(h, tail);
}

bool StoredClubDigest(uint64_t& digest, std::string& failure) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, "SELECT digest FROM club", -1, &stmt, nullptr) != SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  const int rc = sqlite3_step(stmt);
  digest = rc == SQLITE_ROW ? static_cast<uint64_t>(sqlite3_column_int64(stmt, 0)) : 0;
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW || rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool StoreClubDigest(uint64_t digest, std::string& failure) {
  const std::string sql = "UPDATE club SET digest = " + std::to_string(static_cast<int64_t>(digest));
  return HistoryExec(sql.c_str(), failure);
}

// What the history keeps of a golfer beside its rows: the slots as last
// taken in and the row standing in each (0: none).
struct HistoryState {
  unsigned char Bytes[RecordSize];   // TotalScores and the slots; the rest unused
  int64_t Rows[SlotCount + 1];
};

bool SlotHeld(const GolferRecord& record, int k) {
  return !SlotIsEmpty(record.Slot[k]) && k <= std::min<int>(TotalScoresValue(record), SlotCount);
}

bool SameSlot(const unsigned char* a, const unsigned char* b, int ka, int kb) {
  return std::memcmp(a + OffSlots + SlotSize * (ka - 1), b + OffSlots + SlotSize * (kb - 1), SlotSize) == 0;
}

bool LoadState(const char* key, HistoryState& state, bool& found, std::string& failure) {
  sqlite3_stmt* stmt = Ready(GetGolfer);
  BindKey(stmt, 1, key);
  const int rc = sqlite3_step(stmt);
  found = rc == SQLITE_ROW;
  std::memset(&state, 0, sizeof state);
  if (found) {
    if (sqlite3_column_bytes(stmt, 0) == TrackedSlotBytes + 3 &&
        sqlite3_column_bytes(stmt, 1) == static_cast<int>(sizeof state.Rows)) {
      const auto* slots = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
      std::memcpy(state.Bytes + OffTotalScores, slots, 3);
      std::memcpy(state.Bytes + OffSlots, slots + 3, TrackedSlotBytes);
      std::memcpy(state.Rows, sqlite3_column_blob(stmt, 1), sizeof state.Rows);
    }
  }
  sqlite3_reset(stmt);
  return rc == SQLITE_ROW || rc == SQLITE_DONE || HistoryFailed("read", failure);
}

// The index after every score held, from the rows as they now stand.
HistoryIndex IndexOfScores(const std::vector<WhsPlayed>& played) {
  HistoryIndex index;
  if (played.empty()) return index;
  WhsHistoryResult result;
  WhsReviseHistory(played, result);
  if (result.Revisions.empty()) return index;
  const WhsRevision& last = result.Revisions.back();
  index.HasIndex = last.HasIndex;
  index.Index = last.Index;
  index.HasLow = last.HasLow;
  index.Low = last.Low;
  index.Adjustment = last.HasIndex ? WhsAdjustmentText(last) : "";
  return index;
}

int DayOfIso(const unsigned char* text, int size) {
  int day = 0;
  if (text == nullptr || !ParseIsoDate(std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)), day)) {
    return 0;
  }
  return day;
}

bool ReadGolferScores(const char* key, std::vector<WhsPlayed>& played, std::string& failure) {
  played.clear();
  sqlite3_stmt* stmt = Ready(GolferScores);
  BindKey(stmt, 1, key);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 1) == SQLITE_NULL) continue;   // no course data
    played.push_back({DayOfIso(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0)),
                      sqlite3_column_int64(stmt, 1)});
  }
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

// Writes the golfer's state: its slots as in bytes, the rows in them, and
// the index of played (the golfer's rows as they now stand).
bool StoreState(const char* key, const unsigned char* bytes, const int64_t* rows,
                const std::vector<WhsPlayed>& played, std::string& failure) {
  unsigned char slots[TrackedSlotBytes + 3];
  std::memcpy(slots, bytes + OffTotalScores, 3);
  std::memcpy(slots + 3, bytes + OffSlots, TrackedSlotBytes);
  const HistoryIndex index = IndexOfScores(played);
  sqlite3_stmt* stmt = Ready(PutGolfer);
  BindKey(stmt, 1, key);
  sqlite3_bind_int64(stmt, 2, SlotsDigest(bytes));
  sqlite3_bind_blob(stmt, 3, slots, sizeof slots, SQLITE_STATIC);
  sqlite3_bind_blob(stmt, 4, rows, static_cast<int>(sizeof(int64_t) * (SlotCount + 1)), SQLITE_STATIC);
  if (index.HasIndex) sqlite3_bind_int(stmt, 5, index.Index);
  if (index.HasLow) sqlite3_bind_int(stmt, 6, index.Low);
  sqlite3_bind_text(stmt, 7, index.Adjustment.data(), static_cast<int>(index.Adjustment.size()), SQLITE_STATIC);
  return StepDone(stmt, failure);
}

// IsoDate(day) at p, without a string of its own (a row's date is written
// for every row of a load); its length.
int PutIsoDate(char* p, int day) {
  int year, month, date;
  CalendarDate(day, year, month, date);
  if (year < 0 || year > 9999) {
    const std::string text = IsoDate(day);
    std::memcpy(p, text.data(), text.size());
    return static_cast<int>(text.size());
  }
  const int digits[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10, -1, month / 10, month % 10,
                        -1,          date / 10,       date % 10};
  for (int i = 0; i < 10; ++i) p[i] = digits[i] < 0 ? '-' : static_cast<char>('0' + digits[i]);
  return 10;
}

// One new row, its source and entered_at those given (not the row's own);
// id is its row id.
bool AddScore(const char* key, const HistoryRow& row, std::string_view source, std::string_view enteredAt,
              int64_t& id, std::string& failure) {
  sqlite3_stmt* stmt = Ready(InsertScore);
  BindKey(stmt, 1, key);
  char played[16];
  sqlite3_bind_text(stmt, 2, played, PutIsoDate(played, row.PlayedOn), SQLITE_STATIC);
  sqlite3_bind_int(stmt, 3, row.TypedDate);
  sqlite3_bind_int(stmt, 4, row.Score);
  sqlite3_bind_double(stmt, 5, row.Rating);
  sqlite3_bind_double(stmt, 6, row.Slope);
  sqlite3_bind_int(stmt, 7, row.Pcc);
  if (row.HasDifferential) sqlite3_bind_int64(stmt, 8, row.Differential);
  sqlite3_bind_text(stmt, 9, source.data(), static_cast<int>(source.size()), SQLITE_STATIC);
  sqlite3_bind_text(stmt, 10, enteredAt.data(), static_cast<int>(enteredAt.size()), SQLITE_STATIC);
  if (!StepDone(stmt, failure)) return false;
  id = sqlite3_last_insert_rowid(HistoryDb);
  return true;
}

// The row of slot k of record, played on day (its source and entered_at
// are given to AddScore).
HistoryRow SlotRow(const GolferRecord& record, int k, int day) {
  HistoryRow row;
  const ScoreSlot& s = record.Slot[k];
  row.PlayedOn = day;
  row.TypedDate = s.ScoreDate;
  row.Score = s.Score;
  row.Rating = s.CourseRating;
  row.Slope = s.SlopeRating;
  row.HasDifferential = WhsDifferential(s.Score, s.CourseRating, s.SlopeRating, 0, row.Differential);
  return row;
}

// The golfer's slots 1..last taken in as new scores, oldest first (the order
// of entry), dated back from reference: slot 1 the latest, each older slot
// the latest not after the next newer one's date.
bool AddSlots(const GolferRecord& record, int last, int reference, const char* source, const std::string& now,
              int64_t* rows, std::vector<WhsPlayed>* played, std::string& failure) {
  int day[SlotCount + 1];
  int newer = reference;
  for (int k = 1; k <= last; ++k) {
    if (!SlotHeld(record, k)) continue;
    day[k] = HistoryPlayedDay(record.Slot[k].ScoreDate, newer);
    newer = day[k];
  }
  for (int k = last; k >= 1; --k) {
    rows[k] = 0;
    if (!SlotHeld(record, k)) continue;
    const HistoryRow row = SlotRow(record, k, day[k]);
    if (!AddScore(record.KeyName, row, source, now, rows[k], failure)) return false;
    if (played != nullptr && row.HasDifferential) played->push_back({row.PlayedOn, row.Differential});
  }
  return true;
}

// A golfer the history does not follow yet: every slot held is a new score.
bool TakeInNewGolfer(const GolferRecord& record, const unsigned char* bytes, const char* source,
                     const std::string& now, std::string& failure) {
  int64_t rows[SlotCount + 1] = {};
  std::vector<WhsPlayed> played;
  if (!AddSlots(record, SlotCount, HistoryToday(), source, now, rows, &played, failure)) return false;
  // In the order of entry; the index wants them by date played, same day
  // in order of entry.
  std::stable_sort(played.begin(), played.end(), [](const WhsPlayed& a, const WhsPlayed& b) { return a.Day < b.Day; });
  return StoreState(record.KeyName, bytes, rows, played, failure);
}

// Takes in what changed between the slots the history last took in (state)
// and the record now: d new scores pushed in at the top when the count rose
// by d and the older slots moved down by d; otherwise each slot that
// differs is a correction (its old row kept, marked corrected).
bool TakeInChange(const GolferRecord& record, const unsigned char* bytes, const HistoryState& state,
                  const char* source, const std::string& now, std::string& failure) {
  GolferRecord before;
  DecodeRecord(state.Bytes, before);
  int64_t rows[SlotCount + 1] = {};
  const int added = TotalScoresValue(record) - TotalScoresValue(before);
  bool shifted = added >= 1 && added <= SlotCount;
  for (int k = 1; shifted && k + added <= SlotCount; ++k) {
    shifted = SameSlot(bytes, state.Bytes, k + added, k);
  }
  if (shifted) {
    for (int k = SlotCount; k > added; --k) rows[k] = SlotHeld(record, k) ? state.Rows[k - added] : 0;
    if (!AddSlots(record, added, HistoryToday(), source, now, rows, nullptr, failure)) return false;
  } else {
    const int today = HistoryToday();
    for (int k = 1; k <= SlotCount; ++k) {
      const bool was = SlotHeld(before, k) && state.Rows[k] != 0, is = SlotHeld(record, k);
      if (was && is && SameSlot(bytes, state.Bytes, k, k)) {
        rows[k] = state.Rows[k];
      } else {
        if (was) {
          sqlite3_stmt* stmt = Ready(MarkCorrected);
          sqlite3_bind_text(stmt, 1, now.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(stmt, 2, state.Rows[k]);
          if (!StepDone(stmt, failure)) return false;
        }
        rows[k] = 0;
        if (is) {
          // Dated as a score entered today.
          const HistoryRow row = SlotRow(record, k, HistoryPlayedDay(record.Slot[k].ScoreDate, today));
          if (!AddScore(record.KeyName, row, source, now, rows[k], failure)) return false;
        }
      }
    }
  }
  std::vector<WhsPlayed> played;
  return ReadGolferScores(record.KeyName, played, failure) && StoreState(record.KeyName, bytes, rows, played, failure);
}

bool TakeInRecord(const GolferRecord& record, const char* source, const std::string& now, std::string& failure) {
  unsigned char bytes[RecordSize];
  EncodeRecord(record, bytes);
  HistoryState state;
  bool found;
  if (!LoadState(record.KeyName, state, found, failure)) return false;
  if (!found) return TakeInNewGolfer(record, bytes, source, now, failure);
  if (SlotsDigest(bytes) == SlotsDigest(state.Bytes) && std::memcmp(bytes + OffSlots, state.Bytes + OffSlots, TrackedSlotBytes) == 0 &&
      std::memcmp(bytes + OffTotalScores, state.Bytes + OffTotalScores, 3) == 0) {
    return true;
  }
  return TakeInChange(record, bytes, state, source, now, failure);
}

bool Rename(const char* from, const char* to, std::string& failure) {
  sqlite3_stmt* stmt = Ready(RenameScores);
  BindKey(stmt, 1, to);
  BindKey(stmt, 2, from);
  if (!StepDone(stmt, failure)) return false;
  stmt = Ready(DropGolfer);
  BindKey(stmt, 1, to);
  if (!StepDone(stmt, failure)) return false;
  sqlite3_stmt* move = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, "UPDATE golfers SET key_name = ? WHERE key_name = ?", -1, &move, nullptr) != SQLITE_OK) {
    return HistoryFailed("write", failure);
  }
  BindKey(move, 1, to);
  BindKey(move, 2, from);
  const int rc = sqlite3_step(move);
  sqlite3_finalize(move);
  return rc == SQLITE_DONE || HistoryFailed("write", failure);
}

bool Purge(const std::string& key, const std::string& today, std::string& failure) {
  sqlite3_stmt* stmt = Ready(MarkPurged);
  sqlite3_bind_text(stmt, 1, today.c_str(), -1, SQLITE_TRANSIENT);
  BindKey(stmt, 2, key.data());
  if (!StepDone(stmt, failure)) return false;
  stmt = Ready(DropGolfer);
  BindKey(stmt, 1, key.data());
  return StepDone(stmt, failure);
}

// The changes of one write, in one transaction: committed whole or not at all.
bool Commit(bool ok, std::string& failure) {
  if (ok && HistoryExec("COMMIT", failure)) return true;
  sqlite3_exec(HistoryDb, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool KnownDigests(std::unordered_map<std::string, int64_t>& known, std::string& failure) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, "SELECT key_name, digest FROM golfers", -1, &stmt, nullptr) != SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    known.emplace(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))),
                  sqlite3_column_int64(stmt, 1));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

// Whether every golfer of records (the first of each key name) agrees with
// the history and every golfer it follows is among them.
bool AllAgree(const unsigned char* records, long count, const std::unordered_map<std::string, int64_t>& known) {
  std::size_t matched = 0;
  std::unordered_map<std::string, bool> seen;
  seen.reserve(static_cast<std::size_t>(count));
  for (long n = 0; n < count; ++n) {
    const unsigned char* bytes = records + n * RecordSize;
    std::string key(reinterpret_cast<const char*>(bytes + OffKeyName), sizeof GolferRecord::KeyName);
    if (!seen.emplace(key, true).second) continue;
    auto it = known.find(key);
    if (it == known.end() || it->second != SlotsDigest(bytes)) return false;
    ++matched;
  }
  return matched == known.size();
}

// Whether the history holds no score row: a load into it may make the
// indexes after the rows.
bool NoScores(bool& none, std::string& failure) {
  int answer = 0;
  const bool ok = QueryWhole("SELECT NOT EXISTS (SELECT 1 FROM scores)", answer, failure);
  none = answer != 0;
  return ok;
}

bool CacheSize(int& size, std::string& failure) { return QueryWhole("PRAGMA cache_size", size, failure); }

bool CatchUpRecords(const unsigned char* records, long count, const char* source, std::string& failure) {
  std::unordered_map<std::string, int64_t> known;
  if (!KnownDigests(known, failure)) return false;
  const uint64_t club = HistoryClubDigest(records, count);
  if (AllAgree(records, count, known)) {
    // In step but for the club's digest (a write whose digest was not
    // counted in): set right, so that the next start is quick again.
    return StoreClubDigest(club, failure);
  }
  // The history is new (seeded from the slots) or a write was cut short.
  const bool seeding = known.empty();
  const char* from = seeding ? HistoryFromSeed : source;
  const std::string now = HistoryNow();
  const std::string today = IsoDate(HistoryToday());
  if (!HistoryExec("BEGIN IMMEDIATE", failure)) return false;
  // A new history takes every golfer's rows: into tables without their
  // indexes, which are made once the rows are in (one sort instead of an
  // insertion in the index for each row), in the same transaction, so a cut
  // leaves the history as it was. The page cache holds the load.
  bool load = false;
  bool ok = !seeding || NoScores(load, failure);
  int cacheSize = 0;
  if (ok && load) {
    ok = CacheSize(cacheSize, failure) && HistoryExec("PRAGMA cache_size = -65536", failure) &&
         HistoryExec("DROP INDEX scores_by_golfer; DROP INDEX golfers_digest; DROP INDEX IF EXISTS golfers_index;",
                     failure);
  } else if (ok) {
    ok = HistoryExec(GolfersIndexSql, failure);
  }
  // Each record's digest, worked out once.
  std::vector<int64_t> digests(static_cast<std::size_t>(count));
  for (long n = 0; n < count; ++n) digests[static_cast<std::size_t>(n)] = SlotsDigest(records + n * RecordSize);
  std::unordered_map<std::string, bool> inFile;
  inFile.reserve(static_cast<std::size_t>(count));
  std::vector<long> unknown;   // record indexes of golfers the history does not follow
  for (long n = 0; ok && n < count; ++n) {
    const unsigned char* bytes = records + n * RecordSize;
    std::string key(reinterpret_cast<const char*>(bytes + OffKeyName), sizeof GolferRecord::KeyName);
    if (!inFile.emplace(key, true).second) continue;   // a second golfer of the same key name is not followed
    auto it = known.find(key);
    if (it == known.end()) {
      unknown.push_back(n);
    } else if (it->second != digests[static_cast<std::size_t>(n)]) {
      GolferRecord record;
      DecodeRecord(bytes, record);
      ok = TakeInRecord(record, from, now, failure);
    }
  }
  // Followed golfers no longer in the file: renamed (the one golfer new to
  // the history whose slots are theirs, when it is the only such pair) or
  // purged.
  std::unordered_map<int64_t, std::vector<std::string>> goneByDigest;
  for (const auto& [key, digest] : known) {
    if (inFile.count(key) == 0) goneByDigest[digest].push_back(key);
  }
  std::unordered_map<int64_t, int> unknownByDigest;
  if (!goneByDigest.empty()) {
    for (long n : unknown) ++unknownByDigest[digests[static_cast<std::size_t>(n)]];
  }
  for (long n : unknown) {
    if (!ok) break;
    const unsigned char* bytes = records + n * RecordSize;
    GolferRecord record;
    DecodeRecord(bytes, record);
    const int64_t digest = digests[static_cast<std::size_t>(n)];
    auto gone = goneByDigest.find(digest);
    if (gone != goneByDigest.end() && gone->second.size() == 1 && unknownByDigest[digest] == 1) {
      ok = Rename(gone->second.front().data(), record.KeyName, failure);
      goneByDigest.erase(gone);
    } else {
      ok = TakeInNewGolfer(record, bytes, from, now, failure);
    }
  }
  for (const auto& [digest, keys] : goneByDigest) {
    for (const std::string& key : keys) ok = ok && Purge(key, today, failure);
  }
  if (ok && load) ok = HistoryExec(HISTORY_SCORES_INDEX HISTORY_DIGEST_INDEX, failure) && HistoryExec(GolfersIndexSql, failure);
  const bool committed = Commit(ok && StoreClubDigest(club, failure), failure);
  // The cache back to SQLite's own size for what follows.
  if (load && cacheSize != 0) {
    sqlite3_exec(HistoryDb, ("PRAGMA cache_size = " + std::to_string(cacheSize)).c_str(), nullptr, nullptr, nullptr);
  }
  return committed;
}

float HistoryReal(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(sqlite3_column_double(stmt, column));
}

bool EnsureOpen(std::string& failure) { return HistoryDb != nullptr || OpenHistory(failure); }

}  // namespace

int HistoryToday() {
  const std::tm now = PlatformNow();
  return CalendarDay(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
}

int HistoryPlayedDay(int16_t typed, int referenceDay) {
  int day;
  return InferPlayedDay(typed, referenceDay, day) ? day : referenceDay;
}

bool OpenHistory(std::string& failure) {
  if (HistoryDb != nullptr) return true;
  // Its files too go through the file layer, its faults and its power cut.
  UseFileLayerForSqlite();
  // One thread uses the connection at a time: SQLite's own locking of each
  // call is left out.
  if (sqlite3_open_v2(HistoryFileName, &HistoryDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    HistoryFailed("open", failure);
    CloseHistory();
    return false;
  }
  // Each commit is on the disk before it returns.
  sqlite3_busy_timeout(HistoryDb, 10000);
  // DELETE is SQLite's own default; only WAL would last from an earlier
  // connection, and it is set here once, when the schema is made. EXTRA:
  // in DELETE mode a commit is the journal's removal, and only a sync of
  // the folder makes that last through a power cut.
  bool ok = HistoryExec("PRAGMA synchronous = EXTRA", failure) && HistoryMigrate(failure);
  if (!ok) CloseHistory();
  return ok;
}

void CloseHistory() {
  for (HistoryStatement* s : HistoryStatements) {
    sqlite3_finalize(s->Stmt);
    s->Stmt = nullptr;
  }
  sqlite3_close(HistoryDb);
  HistoryDb = nullptr;
}

uint64_t HistoryClubDigest(const unsigned char* records, long count) {
  uint64_t digest = 0;
  for (long n = 0; n < count; ++n) digest += RecordDigest(records + n * RecordSize);
  return digest;
}

bool HistoryCatchUp(const char* source, std::string& failure, const uint64_t* fileDigest) {
  if (!EnsureOpen(failure)) return false;
  uint64_t stored;
  if (fileDigest != nullptr) {
    if (!StoredClubDigest(stored, failure)) return false;
    if (stored == *fileDigest) return true;
  }
  const long count = ScoresFileRecordCount();
  std::vector<unsigned char> records(static_cast<std::size_t>(count) * RecordSize + 1);
  if (count > 0) ReadRecordBlock(1, count, records.data());
  return CatchUpRecords(records.data(), count, source, failure);
}

bool HistoryCatchUpForReading(const unsigned char* records, long count, std::string& failure) {
  if (!EnsureOpen(failure)) return false;
  uint64_t stored;
  if (!StoredClubDigest(stored, failure)) return false;
  if (stored == HistoryClubDigest(records, count)) return true;
  std::unordered_map<std::string, int64_t> known;
  if (!KnownDigests(known, failure)) return false;
  if (AllAgree(records, count, known)) return true;
  // Held by another copy: its write is under way and it catches up itself.
  std::string held;
  if (!ClaimScoresFile(held)) return true;
  const bool ok = HistoryCatchUp(HistoryFromRecovery, failure);
  // A reading command makes no Scores.Ran, should the file have gone meanwhile.
  CloseScoresFileUnlessWritten();
  return ok;
}

bool HistoryNoteWrite(const GolferRecord& before, const GolferRecord& after, const char* source,
                      std::string& failure) {
  unsigned char a[RecordSize], b[RecordSize];
  EncodeRecord(before, b);
  EncodeRecord(after, a);
  const bool renamed = std::memcmp(before.KeyName, after.KeyName, sizeof after.KeyName) != 0;
  // A mark, a name or a start date: nothing the history follows.
  if (!renamed && SlotsDigest(a) == SlotsDigest(b) && std::memcmp(a + OffSlots, b + OffSlots, TrackedSlotBytes) == 0 &&
      std::memcmp(a + OffTotalScores, b + OffTotalScores, 3) == 0) {
    return true;
  }
  if (!EnsureOpen(failure) || !HistoryExec("BEGIN IMMEDIATE", failure)) return false;
  // The club's digest moves by this record's change; a new record (before
  // all zero) had no part in it. Were it wrong, the next start would find
  // the club out of step and look golfer by golfer.
  uint64_t club;
  bool ok = StoredClubDigest(club, failure);
  static const unsigned char none[RecordSize] = {};
  if (std::memcmp(b, none, RecordSize) != 0) club -= RecordDigest(b);
  ok = ok && StoreClubDigest(club + RecordDigest(a), failure);
  if (renamed) {
    HistoryState state;
    bool from = false, to = false;
    ok = LoadState(before.KeyName, state, from, failure) && LoadState(after.KeyName, state, to, failure);
    if (ok && from && !to) ok = Rename(before.KeyName, after.KeyName, failure);
  }
  return Commit(ok && TakeInRecord(after, source, HistoryNow(), failure), failure);
}

bool HistoryCurrentIndexes(std::unordered_map<std::string, HistoryIndex>& indexes, std::string& failure) {
  if (!EnsureOpen(failure)) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, "SELECT key_name, whs_index, low_index, adjustment FROM golfers", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    HistoryIndex index;
    index.HasIndex = sqlite3_column_type(stmt, 1) != SQLITE_NULL;
    index.Index = sqlite3_column_int(stmt, 1);
    index.HasLow = sqlite3_column_type(stmt, 2) != SQLITE_NULL;
    index.Low = sqlite3_column_int(stmt, 2);
    if (const unsigned char* text = sqlite3_column_text(stmt, 3)) index.Adjustment = reinterpret_cast<const char*>(text);
    indexes[std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)))] = index;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool HistoryIndexList(std::vector<HistoryIndexOfKey>& indexes, std::string& failure) {
  indexes.clear();
  if (!EnsureOpen(failure)) return false;
  sqlite3_stmt* stmt = nullptr;
  // In the order of golfers_index, which holds both columns: no sort.
  if (sqlite3_prepare_v2(HistoryDb, "SELECT key_name, whs_index FROM golfers ORDER BY key_name", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    HistoryIndexOfKey index{};
    std::memset(index.KeyName, ' ', sizeof index.KeyName);
    const int size = std::min<int>(sqlite3_column_bytes(stmt, 0), sizeof index.KeyName);
    if (size > 0) std::memcpy(index.KeyName, sqlite3_column_blob(stmt, 0), static_cast<std::size_t>(size));
    index.HasIndex = sqlite3_column_type(stmt, 1) != SQLITE_NULL;
    index.Index = sqlite3_column_int(stmt, 1);
    indexes.push_back(index);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool HistoryRows(const std::string& key, bool withReplaced, std::vector<HistoryRow>& rows, std::string& failure) {
  if (!EnsureOpen(failure)) return false;
  std::string sql =
      "SELECT id, key_name, played_on, typed_date, score, rating, slope, pcc, differential_tenths, source,"
      " entered_at, corrected_at, purged_on FROM scores";
  std::string where;
  if (!key.empty()) where = " WHERE key_name = ?1";
  if (!withReplaced) where += (where.empty() ? " WHERE" : " AND") + std::string(" corrected_at IS NULL AND purged_on IS NULL");
  sql += where + " ORDER BY key_name, played_on, id";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return HistoryFailed("read", failure);
  if (!key.empty()) sqlite3_bind_blob(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  auto text = [stmt](int column) {
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    HistoryRow row;
    row.Id = sqlite3_column_int64(stmt, 0);
    row.KeyName.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
    row.PlayedOn = DayOfIso(sqlite3_column_text(stmt, 2), sqlite3_column_bytes(stmt, 2));
    row.TypedDate = sqlite3_column_int(stmt, 3);
    row.Score = sqlite3_column_int(stmt, 4);
    // Stored as the double of the single, so this gives the single back.
    row.Rating = HistoryReal(stmt, 5);
    row.Slope = HistoryReal(stmt, 6);
    row.Pcc = sqlite3_column_int(stmt, 7);
    row.HasDifferential = sqlite3_column_type(stmt, 8) != SQLITE_NULL;
    row.Differential = sqlite3_column_int64(stmt, 8);
    row.Source = text(9);
    row.EnteredAt = text(10);
    row.CorrectedAt = text(11);
    row.PurgedOn = text(12);
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool HistoryScoresHeld(std::vector<HistoryGolferScores>& golfers, std::vector<HistoryScore>& scores,
                       std::string& failure) {
  golfers.clear();
  scores.clear();
  if (!EnsureOpen(failure)) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb,
                         "SELECT key_name, played_on, score, rating, slope, pcc, differential_tenths FROM scores"
                         " WHERE corrected_at IS NULL AND purged_on IS NULL ORDER BY key_name, played_on, id",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const void* key = sqlite3_column_blob(stmt, 0);
    const std::size_t keySize = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
    if (golfers.empty() || golfers.back().KeyName.size() != keySize ||
        (keySize > 0 && std::memcmp(golfers.back().KeyName.data(), key, keySize) != 0)) {
      golfers.push_back({std::string(static_cast<const char*>(key), keySize), scores.size()});
    }
    HistoryScore& score = scores.emplace_back();
    score.PlayedOn = DayOfIso(sqlite3_column_text(stmt, 1), sqlite3_column_bytes(stmt, 1));
    score.Score = sqlite3_column_int(stmt, 2);
    score.Rating = HistoryReal(stmt, 3);
    score.Slope = HistoryReal(stmt, 4);
    score.Pcc = sqlite3_column_int(stmt, 5);
    score.HasDifferential = sqlite3_column_type(stmt, 6) != SQLITE_NULL;
    score.Differential = sqlite3_column_int64(stmt, 6);
    golfers.back().End = scores.size();
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool HistoryReplaceGolfers(const std::vector<HistoryGolferRows>& golfers, std::string& failure) {
  if (!EnsureOpen(failure) || !HistoryExec("BEGIN IMMEDIATE", failure)) return false;
  const std::string now = HistoryNow();
  bool ok = true;
  for (const HistoryGolferRows& golfer : golfers) {
    if (!ok) break;
    const char* key = golfer.Record.KeyName;
    sqlite3_stmt* stmt = Ready(ReplaceHeld);
    sqlite3_bind_text(stmt, 1, now.c_str(), -1, SQLITE_TRANSIENT);
    BindKey(stmt, 2, key);
    ok = StepDone(stmt, failure);
    // The rows by date played, same day in the order given; the newest
    // twenty stand in slots 1 to 20.
    std::vector<std::pair<int, std::size_t>> order;
    for (std::size_t i = 0; i < golfer.Rows.size(); ++i) order.push_back({golfer.Rows[i].PlayedOn, i});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int64_t> ids(golfer.Rows.size());
    for (std::size_t i = 0; ok && i < golfer.Rows.size(); ++i) ok = AddScore(key, golfer.Rows[i], golfer.Rows[i].Source, golfer.Rows[i].EnteredAt, ids[i], failure);
    int64_t rows[SlotCount + 1] = {};
    for (int k = 1; k <= SlotCount && k <= static_cast<int>(order.size()); ++k) {
      rows[k] = ids[order[order.size() - static_cast<std::size_t>(k)].second];
    }
    std::vector<WhsPlayed> played;
    for (const auto& [day, i] : order) {
      if (golfer.Rows[i].HasDifferential) played.push_back({day, golfer.Rows[i].Differential});
    }
    unsigned char bytes[RecordSize];
    EncodeRecord(golfer.Record, bytes);
    ok = ok && StoreState(key, bytes, rows, played, failure);
  }
  // The file as now written, for the club's digest.
  const long count = ScoresFileRecordCount();
  std::vector<unsigned char> records(static_cast<std::size_t>(count) * RecordSize + 1);
  if (count > 0) ReadRecordBlock(1, count, records.data());
  return Commit(ok && StoreClubDigest(HistoryClubDigest(records.data(), count), failure), failure);
}

bool HistoryTees(std::vector<HistoryTee>& tees, std::string& failure) {
  tees.clear();
  // Nothing to list is no reason to make the file.
  if (HistoryDb == nullptr && FileAccess(HistoryFileName, F_OK) == ENOENT) return true;
  if (!EnsureOpen(failure)) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(HistoryDb, "SELECT course, tee, gender, par, rating, slope FROM tees ORDER BY id", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return HistoryFailed("read", failure);
  }
  auto text = [stmt](int column) {
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    HistoryTee tee;
    tee.Course = text(0);
    tee.Tee = text(1);
    tee.Gender = text(2) == "F" ? 'F' : 'M';
    tee.Par = sqlite3_column_int(stmt, 3);
    tee.Rating = text(4);
    tee.Slope = text(5);
    tees.push_back(std::move(tee));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || HistoryFailed("read", failure);
}

bool HistoryReplaceTees(const std::vector<HistoryTee>& tees, std::string& failure) {
  if (!EnsureOpen(failure) || !HistoryExec("BEGIN IMMEDIATE", failure)) return false;
  bool ok = HistoryExec("DELETE FROM tees", failure);
  sqlite3_stmt* stmt = nullptr;
  if (ok && sqlite3_prepare_v2(HistoryDb,
                               "INSERT INTO tees(course, tee, gender, par, rating, slope) VALUES(?,?,?,?,?,?)", -1,
                               &stmt, nullptr) != SQLITE_OK) {
    ok = HistoryFailed("write", failure);
  }
  for (std::size_t i = 0; ok && i < tees.size(); ++i) {
    const HistoryTee& tee = tees[i];
    const char gender[] = {tee.Gender, '\0'};
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, tee.Course.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, tee.Tee.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, gender, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 4, tee.Par);
    sqlite3_bind_text(stmt, 5, tee.Rating.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 6, tee.Slope.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(stmt) == SQLITE_DONE || HistoryFailed("write", failure);
  }
  sqlite3_finalize(stmt);
  return Commit(ok, failure);
}
