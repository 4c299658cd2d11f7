#include "store/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/forms.h"
#include "console/platform.h"
#include "store/storefile.h"

const char* const ScoresFileName = "Scores.Ran";

namespace {

int ScoresFd = -1;

// Every number in the record is little-endian whatever the host's order, so
// each field is put together byte by byte.
void PutInt16(unsigned char* at, int16_t value) {
  uint16_t u = static_cast<uint16_t>(value);
  at[0] = static_cast<unsigned char>(u & 0xFF);
  at[1] = static_cast<unsigned char>(u >> 8);
}

int16_t GetInt16(const unsigned char* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

void PutFloat(unsigned char* at, float value) {
  uint32_t u;
  std::memcpy(&u, &value, sizeof u);
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(u >> (8 * b));
}

float GetFloat(const unsigned char* at) {
  uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>(at[b]) << (8 * b);
  float value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

[[noreturn]] void ScoresFileFailed(const char* doing, int error) {
  PlatformFatal(std::string("Cannot ") + doing + " " + ScoresFileName + ": " + SystemReason(error));
}

// The file is opened on first use too, so a read or write never goes to a
// closed descriptor.
void EnsureOpen() {
  if (ScoresFd < 0) OpenScoresFile();
}

}  // namespace

std::string SystemReason(int error) { return std::strerror(error); }

void EncodeRecord(const GolferRecord& record, unsigned char bytes[RecordSize]) {
  std::memcpy(bytes + OffKeyName, record.KeyName, sizeof record.KeyName);
  std::memcpy(bytes + OffStartDate, record.StartDate, sizeof record.StartDate);
  std::memcpy(bytes + OffFirstName, record.FirstName, sizeof record.FirstName);
  std::memcpy(bytes + OffLastName, record.LastName, sizeof record.LastName);
  std::memcpy(bytes + OffTotalScores, record.TotalScores, sizeof record.TotalScores);
  PutFloat(bytes + OffHandicap, record.Handicap);
  bytes[OffMark] = static_cast<unsigned char>(record.Mark);
  for (int k = 1; k <= SlotCount; ++k) {
    unsigned char* slot = bytes + OffSlots + SlotSize * (k - 1);
    PutInt16(slot + 0, record.Slot[k].ScoreDate);
    PutInt16(slot + 2, record.Slot[k].Score);
    PutFloat(slot + 4, record.Slot[k].CourseRating);
    PutFloat(slot + 8, record.Slot[k].SlopeRating);
  }
}

void DecodeRecord(const unsigned char bytes[RecordSize], GolferRecord& record) {
  std::memcpy(record.KeyName, bytes + OffKeyName, sizeof record.KeyName);
  std::memcpy(record.StartDate, bytes + OffStartDate, sizeof record.StartDate);
  std::memcpy(record.FirstName, bytes + OffFirstName, sizeof record.FirstName);
  std::memcpy(record.LastName, bytes + OffLastName, sizeof record.LastName);
  std::memcpy(record.TotalScores, bytes + OffTotalScores, sizeof record.TotalScores);
  record.Handicap = GetFloat(bytes + OffHandicap);
  record.Mark = static_cast<char>(bytes[OffMark]);
  for (int k = 1; k <= SlotCount; ++k) {
    const unsigned char* slot = bytes + OffSlots + SlotSize * (k - 1);
    record.Slot[k].ScoreDate = GetInt16(slot + 0);
    record.Slot[k].Score = GetInt16(slot + 2);
    record.Slot[k].CourseRating = GetFloat(slot + 4);
    record.Slot[k].SlopeRating = GetFloat(slot + 8);
  }
}

void SetField(char* field, int width, const std::string& value) {
  int n = 0;
  for (; n < width && n < static_cast<int>(value.size()); ++n) field[n] = value[n];
  for (; n < width; ++n) field[n] = ' ';
}

int16_t TotalScoresValue(const GolferRecord& record) {
  return RoundToInt16Clamped(TextToNumber(FieldText(record.TotalScores)));
}

void SetTotalScores(GolferRecord& record, int count) {
  std::string text;
  if (count > 999) {
    text = "999";
  } else if (count >= 100) {
    // The whole-number form " 100" would lose its last digit in three places.
    text = std::to_string(count);
  } else {
    int16_t small = static_cast<int16_t>(count < -32768 ? -32768 : count);
    text = WholeToText(small);
  }
  SetField(record.TotalScores, text);
}

void ClearScoreSlots(GolferRecord& record) {
  for (int k = 1; k <= SlotCount; ++k) record.Slot[k] = ScoreSlot{0, 0, 0.0f, 0.0f};
}

bool ScoresFileIsOpen() { return ScoresFd >= 0; }

void OpenScoresFile() {
  // Reopened by name each time: after a purge the name points at a new file.
  CloseScoresFile();
  int fd;
  do {
    fd = open(ScoresFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ScoresFileFailed("open", errno);
  ScoresFd = fd;
}

void CloseScoresFile() {
  if (ScoresFd < 0) return;
  close(ScoresFd);
  ScoresFd = -1;
}

long ScoresFileRecordCount() {
  EnsureOpen();
  struct stat st;
  if (fstat(ScoresFd, &st) != 0) ScoresFileFailed("read", errno);
  return static_cast<long>(st.st_size / RecordSize);
}

void ReadRecordBlock(long first, long count, unsigned char* bytes) {
  EnsureOpen();
  if (first < 1 || count < 0) PlatformFatal(std::string("Cannot read ") + ScoresFileName + ": no record " + std::to_string(first));
  size_t want = static_cast<size_t>(count) * RecordSize;
  off_t at = static_cast<off_t>(first - 1) * RecordSize;
  size_t done = 0;
  while (done < want) {
    ssize_t got = pread(ScoresFd, bytes + done, want - done, at + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ScoresFileFailed("read", errno);
    }
    if (got == 0) {
      long missing = first + static_cast<long>(done / RecordSize);
      PlatformFatal(std::string("Cannot read ") + ScoresFileName + ": record " + std::to_string(missing) +
                    " is past the end of the file");
    }
    done += static_cast<size_t>(got);
  }
}

void ReadRecord(int n, GolferRecord& record) {
  unsigned char bytes[RecordSize];
  ReadRecordBlock(n, 1, bytes);
  DecodeRecord(bytes, record);
}

void WriteRecord(int n, const GolferRecord& record) {
  EnsureOpen();
  if (n < 1) PlatformFatal(std::string("Cannot write ") + ScoresFileName + ": no record " + std::to_string(n));
  unsigned char bytes[RecordSize];
  EncodeRecord(record, bytes);
  off_t at = static_cast<off_t>(n - 1) * RecordSize;
  size_t done = 0;
  while (done < RecordSize) {
    ssize_t put = pwrite(ScoresFd, bytes + done, RecordSize - done, at + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      ScoresFileFailed("write", errno);
    }
    if (put == 0) ScoresFileFailed("write", EIO);
    done += static_cast<size_t>(put);
  }
  // The user pressed S: the record is on disk before the screen says so.
  int rc;
  do {
    rc = fdatasync(ScoresFd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) ScoresFileFailed("write", errno);
}
