#pragma once
// The golfer record, its 301-byte form in "Scores.Ran", and the records file.
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "files/names.h"

constexpr int RecordSize = 301;
constexpr int SlotCount = 20;

struct ScoreSlot {
  int16_t ScoreDate;
  int16_t Score;
  float CourseRating;
  float SlopeRating;
};

// Text fields are code page 437, blank-padded on the right (a zeroed record
// holds NUL bytes until something is stored). Slot[1] is the newest score;
// Slot[0] is not part of the record.
struct GolferRecord {
  char KeyName[20];
  char StartDate[8];
  char FirstName[10];
  char LastName[15];
  char TotalScores[3];
  float Handicap;
  char Mark;
  ScoreSlot Slot[SlotCount + 1];
};

// Field offsets in the 301-byte form.
constexpr int OffKeyName = 0, OffStartDate = 20, OffFirstName = 28,
              OffLastName = 38, OffTotalScores = 53, OffHandicap = 56,
              OffMark = 60, OffSlots = 61, SlotSize = 12;

// The numbers of a record as stored, little-endian whatever the host's
// order, each put together byte by byte.
inline int16_t GetInt16(const unsigned char* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}
inline float GetFloat(const unsigned char* at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(at[b]) << (8 * b);
  float value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}
void EncodeRecord(const GolferRecord& record, unsigned char bytes[RecordSize]);
void DecodeRecord(const unsigned char bytes[RecordSize], GolferRecord& record);

// Fixed-width assignment: cut on the right or padded with blanks.
void SetField(char* field, int width, const std::string& value);
template <std::size_t N> void SetField(char (&field)[N], const std::string& value) {
  SetField(field, static_cast<int>(N), value);
}
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
  return std::string(field, N);
}
// A text field with its trailing blanks removed.
template <std::size_t N> std::string FieldTrimmed(const char (&field)[N]) {
  std::size_t n = N;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

// The count of scores as TotalScores holds it: its numeric value, rounded
// halves to even (0 when it holds no number).
int16_t TotalScoresValue(const GolferRecord& record);
// Stores a count in the 3-character form: " 5 ", " 20", and from 100 to 999
// the three digits alone. Counts above 999 are stored as 999.
void SetTotalScores(GolferRecord& record, int count);

// Sets every score slot to zero; nothing else changes.
void ClearScoreSlots(GolferRecord& record);
// A slot holds no score when its four values are zero; a rating or slope of
// -0 is zero too.
bool SlotIsEmpty(const ScoreSlot& slot);

// The records file "Scores.Ran" in the current directory, claimed at
// start-up and held to the end of the program. A failing read or write stops
// the program with a message naming the file and the reason.
bool ScoresFileIsOpen();
// ClaimScoresFile, stopping the program with its message when refused.
void OpenScoresFile();
// Lets go of the file and its lock, and closes the history (main-menu
// choice 7, the end).
void CloseScoresFile();
long ScoresFileRecordCount(); // whole records in the file
void ReadRecord(int n, GolferRecord& record);
// Writes record n (n = RecordCount + 1 appends) and makes it durable before
// returning.
void WriteRecord(int n, const GolferRecord& record);

// Opens "Scores.Ran" (creating it when missing) and takes the lock that keeps
// every other running copy of the program off the same file, whatever path
// or link it is reached by. true when the lock is held (at once when the
// file held already is still the one at the name); otherwise false with the
// message for the user in failure (which process holds it and since when, when that
// can be told; a Scores.Ran that is no regular file, a device or a FIFO,
// refused before it is opened), with nothing written. The lock is the
// kernel's and goes with the descriptor: closing it or the end of the
// process, however it ends, lets go. Also finishes a record write cut short
// (store/redo.h) and puts right what a purge cut short left behind.
bool ClaimScoresFile(std::string& failure);
// For a command that claimed the file only to write it: when the claim
// made Scores.Ran (there was none) and nothing has replaced it, the empty
// file is removed again; then the file is let go as CloseScoresFile does.
void CloseScoresFileUnlessWritten();

// True when device and inode are those of one of the store's files
// ("Scores.Ran", "DELETED.seq", "GolfFILT.DAT", the purge's intent file),
// through whatever path or link.
bool IsStoreFile(dev_t device, ino_t inode);
