#include "store/purge.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/forms.h"
#include "shell/state.h"
#include "files/files.h"
#include "store/history.h"
#include "store/keyindex.h"
#include "store/redo.h"
#include "store/storefile.h"

namespace {

// The intent file's one line: the length of DELETED.seq before the purge
// appended to it, and the device and inode of the purge's new file. Only a
// whole line counts.
const char* const IntentFormat = "PARLENZA PURGE %jd %ju %ju\n";

// A swap's steps end at the first failure, its text in failure.
bool SwapFailed(std::string& failure, const std::string& doing, const std::string& name, int error) {
  failure = FileFailure(doing, name, error);
  return false;
}

bool Refused(std::string& failure, const std::string& reason) {
  failure = reason;
  return false;
}

// Where the new records file is made and whose name it takes: the file that
// "Scores.Ran" names, through any chain of links, so that a link and the
// shared file it leads to stay the one file everybody uses.
struct SwapPlace {
  std::string Target;    // the name the new file is renamed to
  std::string Folder;    // the directory of Target, synced after the rename
  std::string NewFile;   // GolfFILT.DAT in that directory
};

// Everything a swap has open or has made, for its undoing.
struct SwapWork {
  SwapPlace Place;
  int NewFd;
  bool NewMade;
  int WriteError;   // the first failed write of the new file (0: none)
  int DeletedFd;
  off_t DeletedSize;
  bool IntentMade;
  bool Swapped;
};

bool FindSwapPlace(SwapPlace& place, std::string& failure) {
  struct stat st;
  const int looked = FileLinkStatPath(ScoresFileName, st);
  if (looked != 0 && looked != ENOENT) return SwapFailed(failure, "read", ScoresFileName, looked);
  if (looked == 0 && S_ISLNK(st.st_mode)) {
    int error = FileRealPath(ScoresFileName, place.Target);
    if (error != 0) return SwapFailed(failure, "follow the link", ScoresFileName, error);
    place.Folder = place.Target.substr(0, place.Target.rfind('/'));
    if (place.Folder.empty()) place.Folder = "/";
    place.NewFile = place.Folder + "/" + FilterFileName;
  } else {
    place = SwapPlace{ScoresFileName, ".", FilterFileName};
  }
  return true;
}

// The redo file of the records file at the place.
std::string RedoBeside(const SwapPlace& place) {
  return place.Folder == "." ? std::string(RedoFileName) : place.Folder + "/" + RedoFileName;
}

// Each of these does one counted file operation and on failure leaves the
// reason in failure.

bool RemoveLeftover(const std::string& name, std::string& failure) {
  int error = FileUnlink(name.c_str());
  return error == 0 || error == ENOENT || SwapFailed(failure, "remove", name, error);
}

bool RenameFile(const std::string& from, const std::string& to, std::string& failure) {
  int error = FileRename(from.c_str(), to.c_str());
  return error == 0 || SwapFailed(failure, "rename", from, error);
}

// Makes a rename or a new file in the folder itself durable.
bool SyncFolder(const std::string& folder, std::string& failure) {
  const std::string name = folder == "." ? std::string("the folder of ") + ScoresFileName : folder;
  int error = FileSyncFolder(folder);
  return error == 0 || SwapFailed(failure, "flush", name, error);
}

// The new file gets the old one's owner (where the system permits), group
// and permission bits before it takes the name; without the group and the
// bits the others sharing the file could lose it.
bool TakeOwnerAndMode(int fd, const std::string& name, std::string& failure) {
  struct stat old;
  int error = FileStat(ScoresFileDescriptor(), old);
  if (error != 0) return SwapFailed(failure, "read", ScoresFileName, error);
  error = FileChown(fd, old.st_uid, old.st_gid);
  if (error == EPERM) error = FileChown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (error != 0) return SwapFailed(failure, "give " + name + " the group of", ScoresFileName, error);
  // After the owner: a change of owner clears the set-id bits.
  error = FileChmod(fd, old.st_mode & 07777);
  if (error != 0) return SwapFailed(failure, "give " + name + " the mode of", ScoresFileName, error);
  return true;
}

// The file at the name must be the one this copy holds, with one name only:
// a second hard link would keep the old file under it after the rename.
bool CheckHeldFile(const SwapPlace& place, std::string& failure) {
  struct stat held, named;
  int error = FileStat(ScoresFileDescriptor(), held);
  if (error != 0) return SwapFailed(failure, "read", ScoresFileName, error);
  error = FileStatPath(place.Target.c_str(), named);
  if (error != 0 && error != ENOENT) return SwapFailed(failure, "read", ScoresFileName, error);
  if (error != 0 || !SameFile(held, named)) {
    return Refused(failure, std::string(ScoresFileName) + " has been replaced by another program: start Parlenza again");
  }
  if (!S_ISREG(held.st_mode)) return Refused(failure, std::string(ScoresFileName) + " is not a regular file");
  if (held.st_nlink > 1) {
    return Refused(failure, std::string(ScoresFileName) + " has " + std::to_string(held.st_nlink) +
                   " hard links, which replacing it would split");
  }
  return true;
}

// DELETED.seq for appending, never waiting: a FIFO, a device or anything
// else but a plain file is refused before anything is written.
bool OpenDeletedFile(SwapWork& work, std::string& failure) {
  const std::string notPlain = std::string(DeletedFileName) + " is not a regular file";
  int error = FileOpen(DeletedFileName, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666, work.DeletedFd);
  if (error == ENXIO) return Refused(failure, notPlain);   // a FIFO nobody reads
  if (error != 0) return SwapFailed(failure, "open", DeletedFileName, error);
  struct stat st;
  error = FileStat(work.DeletedFd, st);
  if (error != 0) {
    FileClose(work.DeletedFd);   // its length unknown: not to be cut back
    return SwapFailed(failure, "open", DeletedFileName, error);
  }
  if (!S_ISREG(st.st_mode)) return Refused(failure, notPlain);
  work.DeletedSize = st.st_size;
  return true;
}

// Steps up to the first write: the place, the leftovers of a purge cut
// short, the new file made, locked and given the old one's mode, and for a
// purge DELETED.seq opened. Nothing the user sees changes here.
bool PrepareSwap(SwapWork& work, bool withDeleted, std::string& failure) {
  work = SwapWork{{}, -1, false, 0, -1, 0, false, false};
  if (!FinishCutPurge(failure)) return false;
  if (!FindSwapPlace(work.Place, failure) || !CheckHeldFile(work.Place, failure)) return false;
  if (!RemoveLeftover(BackupFileName, failure) || !RemoveLeftover(work.Place.NewFile, failure)) return false;
  // Readable by nobody else until it has the old file's mode.
  int error = FileOpen(work.Place.NewFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0600,
                       work.NewFd);
  if (error != 0) return SwapFailed(failure, "create", work.Place.NewFile, error);
  work.NewMade = true;
  // Locked before it has the name, so no copy can get in on it then.
  error = FileLock(work.NewFd);
  if (error != 0) return SwapFailed(failure, "lock", work.Place.NewFile, error);
  if (!TakeOwnerAndMode(work.NewFd, work.Place.NewFile, failure)) return false;
  return !withDeleted || OpenDeletedFile(work, failure);
}

// Records, durably, how long DELETED.seq was and which file is to take the
// name, so that lines appended by a purge cut short before its swap can be
// told from those of one cut after it.
bool WriteIntent(SwapWork& work, std::string& failure) {
  struct stat made;
  int error = FileStat(work.NewFd, made);
  if (error != 0) return SwapFailed(failure, "read", work.Place.NewFile, error);
  char line[128];
  int n = std::snprintf(line, sizeof line, IntentFormat, static_cast<intmax_t>(work.DeletedSize),
                        static_cast<uintmax_t>(made.st_dev), static_cast<uintmax_t>(made.st_ino));
  int fd;
  error = FileOpen(IntentFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, fd);
  if (error != 0) return SwapFailed(failure, "create", IntentFileName, error);
  work.IntentMade = true;
  error = FileWriteAll(fd, line, static_cast<std::size_t>(n));
  if (error == 0) error = FileSync(fd);
  int closed = FileClose(fd);
  if (error == 0) error = closed;
  if (error != 0) return SwapFailed(failure, "write", IntentFileName, error);
  return SyncFolder(".", failure);
}

// Back to where the swap began: the new file gone, DELETED.seq at its old
// length, Scores.Ran never touched. The intent goes last: while it is there,
// a failure to cut DELETED.seq back is put right at the next start.
void UndoSwap(SwapWork& work) {
  if (work.NewFd >= 0) FileClose(work.NewFd);
  if (work.NewMade) FileUnlink(work.Place.NewFile.c_str());
  bool cut = true;
  if (work.DeletedFd >= 0) {
    cut = FileTruncate(work.DeletedFd, work.DeletedSize) == 0 && FileSync(work.DeletedFd) == 0;
    FileClose(work.DeletedFd);
  }
  if (work.IntentMade && cut) FileUnlink(IntentFileName);
}

// Appends bytes to the new file. After a failure nothing more is written:
// FinishSwap reports it and undoes the swap.
void AddToNewFile(SwapWork& work, const void* bytes, std::size_t size) {
  if (work.WriteError != 0) return;
  work.WriteError = FileWriteAll(work.NewFd, bytes, size);
  // The disk can be busy with this part while the rest is made, so that the
  // sync at the end has less to wait for.
  if (work.WriteError == 0) FileStartWriteback(work.NewFd);
}

// Makes the new file, all of it added by now, durable (and for a purge
// writes the lines, under the intent) and puts it in the place of the old
// one; whatever happens, Scores.Ran is the whole old or the whole new file.
// Before the swap a failure undoes everything; after it, it is only
// reported (in failure, with true returned).
bool FinishSwap(SwapWork& work, const std::string* lines, std::string& failure) {
  bool appends = lines != nullptr && !lines->empty();
  int error = work.WriteError;
  if (error == 0) error = FileSync(work.NewFd);
  bool ok = error == 0 || SwapFailed(failure, "write", work.Place.NewFile, error);
  ok = ok && (!appends || WriteIntent(work, failure));
  if (ok && appends) {
    error = FileWriteAll(work.DeletedFd, lines->data(), lines->size());
    if (error == 0) error = FileSync(work.DeletedFd);
    ok = error == 0 || SwapFailed(failure, "write", DeletedFileName, error);
  }
  // The redo file's entries are the old file's: they go with its name.
  const std::string redo = RedoBeside(work.Place);
  ok = ok && RenameFile(work.Place.NewFile, work.Place.Target, failure);

  if (!ok) {
    UndoSwap(work);
    return false;
  }
  // The new file has the name; its descriptor, already locked, becomes the
  // records file and the old file's lock goes with the old descriptor.
  work.Swapped = true;
  AdoptScoresFile(work.NewFd);
  work.NewFd = -1;
  bool durable = true;
  if (work.DeletedFd >= 0) {
    int error = FileClose(work.DeletedFd);
    durable = error == 0 || SwapFailed(failure, "write", DeletedFileName, error);
  }
  // Removed after the rename, never before: a cut that undid the rename
  // and kept the removal would leave the old file without the writes the
  // redo file holds for it. The folder's sync makes both last.
  durable = durable && RemoveLeftover(redo, failure);
  durable = durable && SyncFolder(work.Place.Folder, failure);
  // Once the rename is durable the lines are for good.
  if (durable && work.IntentMade) RemoveLeftover(IntentFileName, failure);
  return true;
}

// The longest line of DELETED.seq, every number at its widest.
constexpr std::size_t DeletedLineMax = 512;

// Appends the line of DELETED.seq for a purged golfer: 47 items, key name
// first, then the score and course rating of each slot.
void AddDeletedLine(std::string& line, const GolferRecord& record) {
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

// Record n (from 1) of a file read whole into bytes.
const unsigned char* RecordAt(const unsigned char* bytes, int n) {
  return bytes + static_cast<std::size_t>(n - 1) * RecordSize;
}

// Records gathered per write of the new file: a little under the writes'
// largest, so that each is one write and the gathering stays in the cache.
constexpr std::size_t GatherRecords = (std::size_t{1} << 20) / RecordSize;
// How many index positions on a record is asked for before it is read.
constexpr int PrefetchAhead = 8;

// Where a purge gathers the records it keeps before they go to the new file.
struct KeptGather {
  std::unique_ptr<unsigned char[]> Bytes;   // GatherRecords records
  std::size_t Records;                      // gathered and not yet written
};

// Sends what has been gathered to the new file.
void WriteGathered(SwapWork& work, KeptGather& gather) {
  if (gather.Records > 0) AddToNewFile(work, gather.Bytes.get(), gather.Records * RecordSize);
  gather.Records = 0;
}

// Adds a record to the new file, as it is.
void KeepRecord(SwapWork& work, KeptGather& gather, const unsigned char* bytes) {
  std::memcpy(gather.Bytes.get() + gather.Records * RecordSize, bytes, RecordSize);
  if (++gather.Records == GatherRecords) WriteGathered(work, gather);
}

// The intent file's text; present is false when there is none. false when
// it cannot be read.
bool ReadIntent(std::string& text, bool& present, std::string& failure) {
  text.clear();
  present = false;
  int fd;
  int error = FileOpen(IntentFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, fd);
  if (error == ENOENT) return true;
  if (error == 0) {
    present = true;
    char buf[256];
    std::size_t got = 0;
    error = FileRead(fd, buf, sizeof buf, 0, got);
    if (error == 0) text.assign(buf, got);
    FileClose(fd);
  }
  if (error == 0) return true;
  failure = FileFailure("read", IntentFileName, error);
  return false;
}

}  // namespace

bool FinishCutPurge(std::string& failure) {
  std::string text;
  bool present;
  if (!ReadIntent(text, present, failure)) return false;
  if (!present) return true;   // no purge was cut short
  intmax_t length = -1;
  uintmax_t device = 0, inode = 0;
  char check[128];
  bool whole = std::sscanf(text.c_str(), "PARLENZA PURGE %jd %ju %ju", &length, &device, &inode) == 3 &&
               std::snprintf(check, sizeof check, IntentFormat, length, device, inode) > 0 && text == check;
  struct stat named;
  bool swapped = whole && FileStatPath(ScoresFileName, named) == 0 && static_cast<uintmax_t>(named.st_dev) == device &&
                 static_cast<uintmax_t>(named.st_ino) == inode;
  // A line not whole was cut while it was written, before DELETED.seq was
  // touched; a file that took the name keeps its purge's lines.
  if (whole && !swapped) {
    int fd;
    int error = FileOpen(DeletedFileName, O_WRONLY | O_NONBLOCK, 0, fd);
    if (error == 0) {
      struct stat st;
      error = FileStat(fd, st);
      if (error == 0 && S_ISREG(st.st_mode) && st.st_size > length) {
        error = FileTruncate(fd, static_cast<off_t>(length));
        if (error == 0) error = FileSync(fd);
      }
      FileClose(fd);
    }
    if (error != 0 && error != ENOENT) {
      failure = FileFailure("cut", std::string(DeletedFileName) + " back after a purge cut short", error);
      return false;
    }
    SwapPlace place;
    std::string unplaced;   // no place: no new file of it to remove
    if (FindSwapPlace(place, unplaced) && !RemoveLeftover(place.NewFile, failure)) return false;
  }
  return RemoveLeftover(IntentFileName, failure);
}

bool PurgeScoresFile(GolferRecord& record, PurgeCounts& outcome, std::string& failure) {
  outcome = PurgeCounts{false, 0, 0, 0};
  failure.clear();
  long count = RecordCount;
  if (!IndexCoversFile(ScoresFileRecordCount())) {
    failure = std::string("The index does not match ") + ScoresFileName + ": nothing purged";
    return false;
  }
  // Read in full first: only whole records, never the stray bytes after
  // them. Not zero-filled first: the read puts every byte.
  const std::size_t size = static_cast<std::size_t>(count) * RecordSize;
  std::unique_ptr<unsigned char[]> old(new unsigned char[size > 0 ? size : 1]);
  if (count > 0) ReadRecordBlock(1, count, old.get());

  SwapWork work;
  bool ok = PrepareSwap(work, true, failure);
  std::vector<int16_t> kept;   // the index positions of the golfers kept
  std::string lines;
  if (ok) {
    outcome.Counted = true;
    outcome.Checked = static_cast<int>(count);
    kept.reserve(static_cast<std::size_t>(count));
    // Room for every line at its longest, so that the lines are never moved
    // while they grow.
    long marked = 0;
    for (long n = 0; n < count; ++n) marked += old[static_cast<std::size_t>(n) * RecordSize + OffMark] == '*';
    lines.reserve(static_cast<std::size_t>(marked) * DeletedLineMax);
    // Each index position in turn (key-name order) with the record its entry
    // numbers, not one looked up by key name, so that two records sharing a
    // key name are both dealt with. A kept record goes over as it is: its
    // 301 bytes are exactly what decoding and encoding it again would give.
    GolferRecord gone;
    KeptGather gather{std::unique_ptr<unsigned char[]>(new unsigned char[GatherRecords * RecordSize]), 0};
    for (int i = 1; i <= count; ++i) {
      // The records are taken in key-name order, not in the order of the
      // file: ask for those a few places on before they are needed.
      if (i + PrefetchAhead <= count) {
        const unsigned char* ahead = RecordAt(old.get(), KeyIndex[i + PrefetchAhead].RecordNumber);
        for (int b = 0; b < RecordSize; b += 64) __builtin_prefetch(ahead + b);
        __builtin_prefetch(ahead + RecordSize - 1);
      }
      const unsigned char* bytes = RecordAt(old.get(), KeyIndex[i].RecordNumber);
      if (bytes[OffMark] != '*') {
        KeepRecord(work, gather, bytes);
        kept.push_back(static_cast<int16_t>(i));
      } else {
        DecodeRecord(bytes, gone);
        AddDeletedLine(lines, gone);
      }
    }
    WriteGathered(work, gather);
    outcome.Kept = static_cast<int>(kept.size());
    outcome.Deleted = static_cast<int>(count) - outcome.Kept;
    // Left at the last golfer gone through, as a lookup by key name leaves them.
    if (count > 0) {
      CurrentIndexPos = static_cast<int16_t>(count);
      DecodeRecord(RecordAt(old.get(), KeyIndex[count].RecordNumber), record);
    }
    FinishSwap(work, &lines, failure);
  } else {
    UndoSwap(work);
  }
  if (work.Swapped) {
    KeepKeyIndexEntries(kept, kept.empty() ? nullptr : RecordAt(old.get(), KeyIndex[kept.back()].RecordNumber));
    // The purged golfers' scores stay in the history, marked purged; were
    // this cut short, the next start would mark them.
    std::string history;
    if (!HistoryCatchUp(HistoryFromScreens, history) && failure.empty()) failure = history;
  }
  return work.Swapped;
}

bool ReplaceScoresFile(const std::vector<std::string_view>& records, std::string& failure) {
  failure.clear();
  if (!ClaimScoresFile(failure)) return false;
  SwapWork work;
  if (PrepareSwap(work, false, failure)) {
    for (std::string_view part : records) AddToNewFile(work, part.data(), part.size());
    FinishSwap(work, nullptr, failure);
  } else {
    UndoSwap(work);
  }
  return work.Swapped;
}

bool IsStoreFile(dev_t device, ino_t inode) {
  std::vector<std::string> names = {ScoresFileName, DeletedFileName, FilterFileName, IntentFileName,
                                    HistoryFileName, HistoryJournalName, RedoFileName};
  SwapPlace place;
  std::string unplaced;
  if (FindSwapPlace(place, unplaced)) {
    names.push_back(place.NewFile);
    names.push_back(RedoBeside(place));
  }
  struct stat st;
  for (const std::string& name : names) {
    if (FileStatPath(name.c_str(), st) == 0 && st.st_dev == device && st.st_ino == inode) return true;
  }
  int fd = ScoresFileDescriptor();
  return fd >= 0 && FileStat(fd, st) == 0 && st.st_dev == device && st.st_ino == inode;
}
