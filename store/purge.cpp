#include "store/purge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/forms.h"
#include "console/screen.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/storefile.h"
#include "subsfunc/subsfunc.h"

FileStepHook FileSteps = {0, 0, 0, 0};

int FileStep() {
  ++FileSteps.Count;
  if (FileSteps.CutAt > 0 && FileSteps.Count == FileSteps.CutAt) _exit(FileStepCutStatus);
  if (FileSteps.FailAt > 0 && FileSteps.Count == FileSteps.FailAt) return FileSteps.FailErrno;
  return 0;
}

void ResetFileSteps() { FileSteps = {0, 0, 0, 0}; }

namespace {

const char* const FilterFileName = "GolfFILT.DAT";
const char* const BackupFileName = "Scores.Bak";
const char* const DeletedFileName = "DELETED.seq";

// Largest single write; a big file goes out in several.
constexpr std::size_t WriteChunk = std::size_t{1} << 20;

// The first failure of the purge, as the user is to read it.
std::string Failure;

bool Fail(const char* doing, const char* name, int error) {
  Failure = std::string("Cannot ") + doing + " " + name + ": " + SystemReason(error);
  return false;
}

// Each of these does one counted file operation (a write of several chunks
// counts each chunk) and on failure leaves the reason in Failure.

bool RemoveLeftover(const char* name) {
  int error = FileStep();
  if (error == 0) {
    if (unlink(name) == 0 || errno == ENOENT) return true;
    error = errno;
  }
  return Fail("remove", name, error);
}

bool OpenFile(const char* doing, const char* name, int flags, int& fd) {
  int error = FileStep();
  if (error == 0) {
    do {
      fd = open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return true;
    error = errno;
  }
  return Fail(doing, name, error);
}

bool WriteAll(int fd, const char* name, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    int error = FileStep();
    if (error == 0) {
      std::size_t n = size - done < WriteChunk ? size - done : WriteChunk;
      ssize_t put;
      do {
        put = write(fd, data + done, n);
      } while (put < 0 && errno == EINTR);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        continue;
      }
      error = put == 0 ? EIO : errno;
    }
    return Fail("write", name, error);
  }
  return true;
}

bool SyncFile(int fd, const char* name) {
  int error = FileStep();
  if (error == 0) {
    if (fsync(fd) == 0) return true;
    error = errno;
  }
  return Fail("write", name, error);
}

// The descriptor is given up whether or not the close succeeds.
bool CloseFile(int& fd, const char* name) {
  int error = FileStep();
  if (close(fd) != 0 && error == 0) error = errno;
  fd = -1;
  return error == 0 || Fail("write", name, error);
}

bool RenameFile(const char* from, const char* to) {
  int error = FileStep();
  if (error == 0) {
    if (rename(from, to) == 0) return true;
    error = errno;
  }
  return Fail("rename", from, error);
}

// Makes the rename itself durable.
bool SyncDirectory() {
  const char* const folder = "the folder of Scores.Ran";
  int error = FileStep();
  int fd = -1;
  if (error == 0) {
    fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) error = errno;
  }
  if (error != 0) return Fail("open", folder, error);
  error = FileStep();
  if (error == 0 && fsync(fd) != 0) error = errno;
  close(fd);
  return error == 0 || Fail("flush", folder, error);
}

// The line of DELETED.seq for a purged golfer: 47 items, last name first,
// then the score and course rating of each slot.
std::string DeletedLine(const GolferRecord& record) {
  std::string line;
  line.reserve(512);  // the longest line, every number at its widest
  AddDelimText(line, record.KeyName, sizeof record.KeyName);
  AddDelimText(line, record.StartDate, sizeof record.StartDate);
  AddDelimText(line, record.LastName, sizeof record.LastName);
  AddDelimText(line, record.FirstName, sizeof record.FirstName);
  AddDelimText(line, &record.Mark, 1);
  AddDelimReal(line, record.Handicap);
  AddDelimText(line, record.TotalScores, sizeof record.TotalScores);
  for (int k = 1; k <= SlotCount; ++k) {
    AddDelimWhole(line, record.Slot[k].Score);
    AddDelimReal(line, record.Slot[k].CourseRating);
  }
  EndDelimitedLine(line);
  return line;
}

// The index must name every record of the file exactly once, or a golfer
// could be dropped or doubled.
bool IndexCoversFile(long fileCount) {
  if (fileCount != RecordCount) return false;
  std::vector<char> seen(static_cast<std::size_t>(fileCount) + 1, 0);
  for (int i = 1; i <= RecordCount; ++i) {
    int n = KeyIndex[i].RecordNumber;
    if (n < 1 || n > fileCount || seen[static_cast<std::size_t>(n)]) return false;
    seen[static_cast<std::size_t>(n)] = 1;
  }
  return true;
}

void ShowDeletedCount(int count) {
  Locate(8, 20);
  PrintText("Putting", Ending::Continue);
  PrintWhole(static_cast<int16_t>(count), Ending::Continue);
  PrintText("records in ", Ending::Continue);
  PrintText(DeletedFileName);
}

enum class SwapResult { Unchanged, Swapped };

// Writes the kept golfers to GolfFILT.DAT and the purged ones to DELETED.seq,
// then puts GolfFILT.DAT in the place of Scores.Ran. Whatever happens,
// Scores.Ran holds either the whole old file or the whole new one, and a
// purged golfer is in DELETED.seq on disk before the old file goes.
SwapResult WriteAndSwap(GolferRecord& record) {
  Failure.clear();
  long count = RecordCount;
  if (!IndexCoversFile(ScoresFileRecordCount())) {
    Failure = "The index does not match Scores.Ran: nothing purged";
    return SwapResult::Unchanged;
  }
  // Read in full first: only whole records, never the stray bytes after them.
  std::vector<unsigned char> old(static_cast<std::size_t>(count) * RecordSize);
  if (count > 0) ReadRecordBlock(1, count, old.data());

  int filterFd = -1, deletedFd = -1;
  bool filterMade = false;
  off_t deletedSize = 0;
  bool ok = RemoveLeftover(BackupFileName) && RemoveLeftover(FilterFileName) &&
            OpenFile("create", FilterFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, filterFd);
  filterMade = filterFd >= 0;
  ok = ok && OpenFile("open", DeletedFileName, O_WRONLY | O_APPEND | O_CREAT, deletedFd);
  if (ok) {
    struct stat st;
    if (fstat(deletedFd, &st) == 0) {
      deletedSize = st.st_size;
    } else {
      ok = Fail("open", DeletedFileName, errno);
    }
  }

  std::string kept;
  std::string lines;
  if (ok) {
    int keptCount = 1, deletedCount = 1;
    Locate(8, 20);
    PrintText(std::string("Putting 0 records in ") + DeletedFileName);
    kept.reserve(static_cast<std::size_t>(count) * RecordSize);
    unsigned char bytes[RecordSize];
    // By record number, not by key name, so that two records sharing a key
    // name are both dealt with.
    for (int i = 1; i <= count; ++i) {
      Locate(6, 20);
      PrintText("Checking Record Number:", Ending::Continue);
      PrintWhole(static_cast<int16_t>(i));
      CurrentIndexPos = static_cast<int16_t>(i);
      DecodeRecord(old.data() + static_cast<std::size_t>(KeyIndex[i].RecordNumber - 1) * RecordSize, record);
      if (record.Mark != '*') {
        EncodeRecord(record, bytes);
        kept.append(reinterpret_cast<const char*>(bytes), RecordSize);
        ++keptCount;
      } else {
        lines += DeletedLine(record);
        ++deletedCount;
        ShowDeletedCount(deletedCount - 1);
      }
    }
    Locate(10, 20);
    PrintText(ScoresFileName, Ending::Continue);
    PrintText(" now contains", Ending::Continue);
    PrintWhole(static_cast<int16_t>(keptCount - 1), Ending::Continue);
    PrintText("records");

    ok = WriteAll(filterFd, FilterFileName, kept.data(), kept.size()) && SyncFile(filterFd, FilterFileName) &&
         CloseFile(filterFd, FilterFileName) &&
         WriteAll(deletedFd, DeletedFileName, lines.data(), lines.size()) &&
         SyncFile(deletedFd, DeletedFileName) && RenameFile(FilterFileName, ScoresFileName);
  }

  if (!ok) {
    // Back to where the purge began: the new file gone, DELETED.seq at its
    // old length, Scores.Ran never touched.
    if (filterFd >= 0) close(filterFd);
    if (filterMade) unlink(FilterFileName);
    if (deletedFd >= 0) {
      if (ftruncate(deletedFd, deletedSize) == 0) fsync(deletedFd);
      close(deletedFd);
    }
    return SwapResult::Unchanged;
  }
  // The swap is done; a failure from here on is reported, and the index
  // must still be rebuilt from the new file.
  CloseScoresFile();
  if (CloseFile(deletedFd, DeletedFileName)) SyncDirectory();
  return SwapResult::Swapped;
}

}  // namespace

void PurgeMarkedRecords(GolferRecord& record) {
  ClearWorkArea();
  CenterText(2, "F I L T E R   R E C O R D S");
  DrawSingleBox(7, 25, 9, 55);
  do {
    WaitKeyWithClock();
  } while (KeyPressed != Esc && KeyPressed != Enter);
  if (KeyPressed == Esc) return;

  ClearWorkArea();
  SwapResult result = WriteAndSwap(record);
  if (result == SwapResult::Unchanged) {
    CenterText(18, "Nothing was purged: Scores.Ran is as it was");
    ShowMessage(Failure);
    return;
  }
  if (!Failure.empty()) ShowMessage(Failure);
  BuildKeyIndex();
  CenterText(23, "Press any key to continue...");
  WaitKeyWithClock();
}
