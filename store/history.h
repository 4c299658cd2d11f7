#pragma once
// The score history "History.db" (SQLite), beside "Scores.Ran": every score
// that reached the records file, with the full date it was played, kept
// after it leaves the record's twenty slots, after a correction and after a
// purge. "Scores.Ran" stays the truth for the newest twenty scores; the
// history follows it. Every change of the records file is written there
// first and then brought into the history (HistoryNoteWrite,
// HistoryCatchUp), so a crash between the two leaves the history one step
// behind, never ahead, and the next start or command catches it up from the
// file: no score lost, none counted twice.
//
// Writers hold the lock of "Scores.Ran" (ClaimScoresFile) while they write
// here. Every failure comes back as false with the file and the reason in
// failure.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/record.h"


// Where a score came from (the history's source column).
extern const char* const HistoryFromScreens;    // "screens"
extern const char* const HistoryFromImport;     // "import"
extern const char* const HistoryFromSeed;       // "seeded": the slots of a club's first start
extern const char* const HistoryFromRecovery;   // "recovered": caught up after a cut-short write
extern const char* const HistoryFromFile;       // "history import"

// Opens the history (creating it, or bringing an older schema up to date);
// it stays open until CloseHistory. Reading needs no lock; the first
// write of a new history needs the lock held.
bool OpenHistory(std::string& failure);
void CloseHistory();

// Brings the history in step with every golfer of "Scores.Ran" (the lock
// held). Cheap when they already agree: one digest a golfer is compared.
// A golfer the history does not know has its slots taken in (dated back
// from today, slot 1 the newest), one whose slots changed has the change
// taken in, one no longer in the file is marked purged today, and a key
// name that changed carries its scores with it. source names what the new
// scores came from.
// fileDigest, when given, is HistoryClubDigest of the whole file: when the
// history took in the same, nothing more is looked at.
bool HistoryCatchUp(const char* source, std::string& failure, const uint64_t* fileDigest = nullptr);
// The digest of count records (301 bytes each) as the history follows them:
// their key names, counts and slots, whatever their order.
uint64_t HistoryClubDigest(const unsigned char* records, long count);
// The same for a command that read the records file (count records of 301
// bytes) without the lock: when the history agrees with them nothing is
// written; otherwise it catches up under the lock, or, when another copy
// holds the lock, that copy's write is under way and the history is read
// as it stands.
bool HistoryCatchUpForReading(const unsigned char* records, long count, std::string& failure);

// One golfer's record just written to "Scores.Ran" (the lock held): before
// is what the file held in its place (zeroed for a new golfer; its key name
// tells a rename), after what it holds now.
bool HistoryNoteWrite(const GolferRecord& before, const GolferRecord& after, const char* source,
                      std::string& failure);

// The index after every score held (today's included: the one that takes
// effect tomorrow), as kept for each golfer.
struct HistoryIndex {
  bool HasIndex = false;
  int Index = 0;         // tenths
  bool HasLow = false;
  int Low = 0;           // the Low Handicap Index, tenths
  std::string Adjustment;  // "", "soft cap", "hard cap", "-1.0", joined by "; "
};
// Keyed by the 20 bytes of the key name as stored.
bool HistoryCurrentIndexes(std::unordered_map<std::string, HistoryIndex>& indexes, std::string& failure);
// The same index alone (no low, no adjustment), golfer by golfer in the
// byte order of the key names: for the export's column, without a map.
struct HistoryIndexOfKey {
  char KeyName[20];
  bool HasIndex;
  int Index;   // tenths
};
bool HistoryIndexList(std::vector<HistoryIndexOfKey>& indexes, std::string& failure);

// One row of the history.
struct HistoryRow {
  int64_t Id = 0;             // the order of entry
  std::string KeyName;        // the 20 bytes as stored
  int PlayedOn = 0;           // day number (handicap/calendar.h)
  int TypedDate = 0;          // the whole-number date of the slot
  int Score = 0;
  float Rating = 0, Slope = 0;
  int Pcc = 0;
  bool HasDifferential = false;
  int64_t Differential = 0;   // tenths
  std::string Source;
  std::string EnteredAt;      // "YYYY-MM-DD HH:MM:SS"
  std::string CorrectedAt;    // "" unless a correction replaced it
  std::string PurgedOn;       // "" unless the golfer was purged
};
// The rows, golfer by golfer (key name order of the bytes), each golfer's
// by date played and order of entry; key: one golfer's only (20 bytes), or
// all when empty; withReplaced: the corrected and purged rows too.
bool HistoryRows(const std::string& key, bool withReplaced, std::vector<HistoryRow>& rows,
                 std::string& failure);

// A score held (neither corrected nor purged), with only what a published
// page shows of it: the rows of HistoryRows without the texts, read in one
// pass for a whole club (`parlenza publish`).
struct HistoryScore {
  int PlayedOn = 0;   // day number
  int Score = 0;
  float Rating = 0, Slope = 0;
  int Pcc = 0;
  bool HasDifferential = false;
  int64_t Differential = 0;   // tenths
};
// The golfers that have scores held: the key name (20 bytes) and the end
// of its scores in the list (they begin where the one before ends).
struct HistoryGolferScores {
  std::string KeyName;
  std::size_t End = 0;
};
// Every golfer's scores held, in the order of HistoryRows("", false, ...).
bool HistoryScoresHeld(std::vector<HistoryGolferScores>& golfers, std::vector<HistoryScore>& scores,
                       std::string& failure);

// A whole golfer's history from outside (history import), the lock held:
// for each golfer (key, 20 bytes, in "Scores.Ran"), rows in the order they
// are to be entered replace the scores held (those are kept as corrected),
// and records, the golfers' records as just written to "Scores.Ran" with
// the newest twenty in their slots, are taken as the file's state.
struct HistoryGolferRows {
  GolferRecord Record;
  std::vector<HistoryRow> Rows;
};
bool HistoryReplaceGolfers(const std::vector<HistoryGolferRows>& golfers, std::string& failure);

// One of the club's tee sets, for eighteen holes: the rating and the slope
// as the decimals were typed ("71.1", "129"), the names as UTF-8.
struct HistoryTee {
  std::string Course;
  std::string Tee;
  char Gender = 'M';   // 'M' or 'F'
  int Par = 0;
  std::string Rating;
  std::string Slope;
};
// The club's tee sets in the order they were imported; none (and no file
// made) when there is no history yet.
bool HistoryTees(std::vector<HistoryTee>& tees, std::string& failure);
// Puts tees in the place of every tee set held, in one transaction (the
// lock held). At most one a course, tee and gender, the names' ASCII
// letters in either case.
bool HistoryReplaceTees(const std::vector<HistoryTee>& tees, std::string& failure);

// The date of a whole-number date in a slot: the latest with its month and
// day not after referenceDay; a number that is no month and day is dated
// referenceDay.
int HistoryPlayedDay(int16_t typed, int referenceDay);
// Today (the platform's clock) as a day number, and now as entered_at is
// written ("YYYY-MM-DD HH:MM:SS").
int HistoryToday();
std::string HistoryNow();
