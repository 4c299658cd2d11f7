#include "store/record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "console/forms.h"
#include "console/platform.h"
#include "files/files.h"
#include "store/history.h"
#include "store/redo.h"
#include "store/storefile.h"

namespace {

int ScoresFd = -1;
// The file held was made by its claim (there was none) and is still the one
// made: nothing has been written to it or put in its place.
bool MadeByClaim = false;

// Every number in the record is little-endian whatever the host's order, so
// each field is put together byte by byte.
void PutInt16(unsigned char* at, int16_t value) {
  uint16_t u = static_cast<uint16_t>(value);
  at[0] = static_cast<unsigned char>(u & 0xFF);
  at[1] = static_cast<unsigned char>(u >> 8);
}

void PutFloat(unsigned char* at, float value) {
  uint32_t u;
  std::memcpy(&u, &value, sizeof u);
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(u >> (8 * b));
}

[[noreturn]] void ScoresFileFailed(const char* doing, int error) {
  PlatformFatal(FileFailure(doing, ScoresFileName, error));
}

bool ClaimFailed(std::string& failure, const std::string& reason) {
  failure = reason;
  return false;
}

// Opening the name again and again is given up after this many files that
// were replaced as soon as they were locked.
constexpr int ClaimAttempts = 50;

// The copy holding the file: the process with a descriptor of it whose
// description holds the lock (the kernel tells the holder of an open file
// description lock by no other means), among the processes this user may
// look at. 0 when none is found. What it reads is the kernel's table of
// processes, not files of the program: those reads are no steps.
pid_t LockHolder(int fd) {
  struct stat file;
  if (FileStat(fd, file) != 0) return 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t holder = 0;
  while (holder == 0) {
    struct dirent* p = readdir(proc);
    if (p == nullptr) break;
    char* end;
    long pid = std::strtol(p->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    std::string fds = std::string("/proc/") + p->d_name + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) continue;
    while (struct dirent* f = readdir(dir)) {
      if (f->d_name[0] == '.') continue;
      struct stat st;
      if (stat((fds + "/" + f->d_name).c_str(), &st) != 0 || !SameFile(st, file)) continue;
      std::ifstream info(std::string("/proc/") + p->d_name + "/fdinfo/" + f->d_name);
      std::string line;
      while (std::getline(info, line)) {
        if (line.compare(0, 5, "lock:") == 0) holder = static_cast<pid_t>(pid);
      }
      if (holder != 0) break;
    }
    closedir(dir);
  }
  closedir(proc);
  return holder;
}

// When the process started, from its start in clock ticks after boot; 0
// when that cannot be read.
time_t ProcessStart(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');   // the name in brackets may hold blanks
  if (close == std::string::npos) return 0;
  // The fields after the name, from the state (field 3); starttime is field 22.
  std::istringstream fields(all.substr(close + 1));
  std::string field;
  unsigned long long ticks = 0;
  for (int n = 3; n <= 22 && (fields >> field); ++n) {
    if (n == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
  }
  std::ifstream sys("/proc/stat");
  std::string key;
  unsigned long long boot = 0;
  while (sys >> key) {
    if (key == "btime") {
      sys >> boot;
      break;
    }
  }
  long hz = sysconf(_SC_CLK_TCK);
  if (ticks == 0 || boot == 0 || hz <= 0) return 0;
  return static_cast<time_t>(boot + ticks / static_cast<unsigned long long>(hz));
}

// The refusal when another copy holds the file, with what the system can
// tell of that copy (holder 0: nothing).
std::string InUseMessage(pid_t holder) {
  std::string text = std::string(ScoresFileName) + " is in use by another copy of Parlenza";
  if (holder > 0) {
    text += " (process " + std::to_string(holder);
    time_t start = ProcessStart(holder);
    struct tm then {}, today {};
    time_t now = time(nullptr);
    if (start > 0 && localtime_r(&start, &then) != nullptr && localtime_r(&now, &today) != nullptr) {
      char when[32];
      bool sameDay = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
      strftime(when, sizeof when, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &then);
      text += std::string(", since ") + when;
    }
    text += ")";
  }
  return text + ". End that copy first, then start this one again.";
}

// Whether the file open on fd is still the one the name leads to.
bool AtName(int fd) {
  struct stat held, named;
  return FileStat(fd, held) == 0 && FileStatPath(ScoresFileName, named) == 0 && SameFile(held, named);
}

// The file is opened on first use too, so a read or write never goes to a
// closed descriptor.
void EnsureOpen() {
  if (ScoresFd < 0) OpenScoresFile();
}

}  // namespace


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

bool SlotIsEmpty(const ScoreSlot& slot) {
  return slot.ScoreDate == 0 && slot.Score == 0 && slot.CourseRating == 0.0f && slot.SlopeRating == 0.0f;
}

bool ScoresFileIsOpen() { return ScoresFd >= 0; }

bool ClaimScoresFile(std::string& failure) {
  if (ScoresFd >= 0 && AtName(ScoresFd)) return true;
  CloseScoresFile();
  const std::string notRegular = FileFailure("read", ScoresFileName, "not a regular file");
  for (int attempt = 0; attempt < ClaimAttempts; ++attempt) {
    // A device or a FIFO is not even opened: opening some has effects. (A
    // folder fails to open as itself.)
    struct stat named;
    int error = FileStatPath(ScoresFileName, named);
    if (error == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) return ClaimFailed(failure, notRegular);
    if (error != 0 && error != ENOENT) return ClaimFailed(failure, FileFailure("open", ScoresFileName, error));
    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot
    // hang the open or a read; for a regular file the flag changes nothing.
    // Made only when missing, so that the claim knows it made the file; a
    // link to a file not there yet makes that file, as it always has.
    const bool missing = error == ENOENT;
    const bool dangling = missing && FileLinkStatPath(ScoresFileName, named) == 0 && S_ISLNK(named.st_mode);
    const int made = missing ? (dangling ? O_CREAT : O_CREAT | O_EXCL) : 0;
    int fd;
    error = FileOpen(ScoresFileName, O_RDWR | O_NONBLOCK | made, 0666, fd);
    if (error == EEXIST || (error == ENOENT && !missing)) continue;   // made or removed meanwhile
    if (error != 0) return ClaimFailed(failure, FileFailure("open", ScoresFileName, error));
    struct stat held;
    error = FileStat(fd, held);
    if (error == 0 && !S_ISREG(held.st_mode)) {
      FileClose(fd);
      return ClaimFailed(failure, notRegular);
    }
    if (error == 0) error = FileLock(fd);
    if (error == 0 && AtName(fd)) {
      ScoresFd = fd;
      MadeByClaim = missing && !dangling;
      // A record write cut short is finished first: nothing may read a
      // record half old, half new.
      if (!RedoReplay(fd, failure)) {
        CloseScoresFile();
        return false;
      }
      std::string ignored;   // tried again, and reported, at the next purge
      FinishCutPurge(ignored);
      return true;
    }
    if (error != 0 && error != EAGAIN && error != EACCES) {
      FileClose(fd);
      return ClaimFailed(failure, FileFailure("lock", ScoresFileName, error));
    }
    // Locked by another copy, or the lock is on a file that a purge has
    // just put another in the place of and let go: the name is opened again
    // unless the file is still the one at the name and is held.
    pid_t holder = error == 0 ? 0 : LockHolder(fd);
    bool stale = !AtName(fd);
    FileClose(fd);
    if (error != 0 && !stale) return ClaimFailed(failure, InUseMessage(holder));
  }
  return ClaimFailed(failure, FileFailure("lock", ScoresFileName, "it was replaced each time it was opened"));
}

void CloseScoresFileUnlessWritten() {
  struct stat held;
  if (ScoresFd >= 0 && MadeByClaim && AtName(ScoresFd) && FileStat(ScoresFd, held) == 0 && held.st_size == 0) {
    // Removed while still locked, so no other copy can have begun on it.
    FileUnlink(ScoresFileName);
  }
  CloseScoresFile();
}

void OpenScoresFile() {
  // Kept while it is still the file at the name; after a purge (here or, had
  // the lock not kept it out, elsewhere) the name points at a new file.
  std::string refusal;
  if (!ClaimScoresFile(refusal)) PlatformFatal(refusal);
}

void CloseScoresFile() {
  // The history goes with the file it follows.
  CloseHistory();
  MadeByClaim = false;
  RedoForget();
  if (ScoresFd < 0) return;
  FileClose(ScoresFd);   // also lets go of the lock
}

int ScoresFileDescriptor() { return ScoresFd; }

void AdoptScoresFile(int fd) {
  CloseScoresFile();
  ScoresFd = fd;
  FileRenamed(fd, ScoresFileName);
}

long ScoresFileRecordCount() {
  EnsureOpen();
  struct stat st;
  const int error = FileStat(ScoresFd, st);
  if (error != 0) ScoresFileFailed("read", error);
  return static_cast<long>(st.st_size / RecordSize);
}

void ReadRecordBlock(long first, long count, unsigned char* bytes) {
  EnsureOpen();
  if (first < 1 || count < 0) PlatformFatal(FileFailure("read", ScoresFileName, "no record " + std::to_string(first)));
  size_t want = static_cast<size_t>(count) * RecordSize;
  off_t at = static_cast<off_t>(first - 1) * RecordSize;
  size_t done = 0;
  const int error = FileRead(ScoresFd, bytes, want, at, done);
  if (error != 0) ScoresFileFailed("read", error);
  if (done < want) {
    long missing = first + static_cast<long>(done / RecordSize);
    PlatformFatal(FileFailure("read", ScoresFileName, "record " + std::to_string(missing) + " is past the end of the file"));
  }
}

void ReadRecord(int n, GolferRecord& record) {
  unsigned char bytes[RecordSize];
  ReadRecordBlock(n, 1, bytes);
  DecodeRecord(bytes, record);
}

namespace {

// Puts the place of a record whose write failed back as it was: an append
// takes the file back to its length before, so no part of a record is left
// at its end. The entry of the redo file goes too once that is durable;
// otherwise the next claim finishes the write.
void UndoRecordWrite(off_t at, const unsigned char* old, std::size_t oldSize, off_t length) {
  int error = 0;
  if (oldSize < RecordSize) error = FileTruncate(ScoresFd, length);
  if (error == 0 && oldSize > 0) error = FileWriteAll(ScoresFd, old, oldSize, at);
  if (error == 0) error = FileSync(ScoresFd, true);
  if (error == 0) RedoTakeBack();
}

}  // namespace

void WriteRecord(int n, const GolferRecord& record) {
  EnsureOpen();
  if (n < 1) PlatformFatal(FileFailure("write", ScoresFileName, "no record " + std::to_string(n)));
  // What the place held, for the redo file and so that the history can tell
  // what this write changes.
  struct stat st;
  int error = FileStat(ScoresFd, st);
  if (error != 0) ScoresFileFailed("read", error);
  const off_t at = static_cast<off_t>(n - 1) * RecordSize;
  unsigned char old[RecordSize];
  std::size_t oldSize = 0;
  if (at < st.st_size) error = FileRead(ScoresFd, old, RecordSize, at, oldSize);
  if (error != 0) ScoresFileFailed("read", error);
  GolferRecord before;
  std::memset(&before, 0, sizeof before);
  if (oldSize == RecordSize) DecodeRecord(old, before);
  unsigned char bytes[RecordSize];
  EncodeRecord(record, bytes);
  // The user pressed S: the record is on disk (in the redo file) before the
  // screen says so, and a cut in the middle of its write is finished at the
  // next start.
  std::string failure;
  if (!RedoBeforeWrite(ScoresFd, n, old, oldSize, bytes, failure)) PlatformFatal(failure);
  error = FileWriteAll(ScoresFd, bytes, RecordSize, at);
  if (error != 0) {
    UndoRecordWrite(at, old, oldSize, st.st_size);
    ScoresFileFailed("write", error);
  }
  // The records file first, then the history: a cut between the two leaves
  // the history behind, and the next start catches it up.
  if (!HistoryNoteWrite(before, record, HistoryFromScreens, failure)) PlatformFatal(failure);
}
