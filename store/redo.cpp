#include "store/redo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "files/files.h"
#include "files/names.h"
#include "store/record.h"

namespace {

// An entry: magic, sequence number, device and inode of the records file,
// record number, how many bytes the place held, those bytes, the new ones,
// then a checksum of all that before it.
constexpr std::size_t EntrySize = 1024;
constexpr unsigned char Magic[8] = {'P', 'R', 'Z', 'R', 'E', 'D', 'O', '1'};
constexpr std::size_t AtSeq = 8, AtDevice = 16, AtInode = 24, AtNumber = 32, AtBeforeSize = 36, AtBefore = 40,
                      AtAfter = AtBefore + RecordSize, AtChecksum = EntrySize - 8;

int RedoFd = -1;

// Every slot written once when the file is made or cleared, so that an
// entry's sync has only its bytes to write, never the file's length.
int PutEmptySlots() {
  static const unsigned char none[EntrySize * RedoSlots] = {};
  return FileWriteAll(RedoFd, none, sizeof none, 0);
}
std::string Path;        // "" until found for the file held
bool Known = false;      // Device and Inode are the held file's
uint64_t Device = 0, Inode = 0;
uint64_t NextSeq = 1;
// The entry in each slot whose record may not be durable in the records
// file yet (0: none).
uint64_t Unsynced[RedoSlots] = {};
int Pending = -1;        // the slot of the last entry written

void Put64(unsigned char* at, uint64_t v) {
  for (int b = 0; b < 8; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

void Put32(unsigned char* at, uint32_t v) {
  for (int b = 0; b < 4; ++b) at[b] = static_cast<unsigned char>(v >> (8 * b));
}

uint32_t Get32(const unsigned char* at) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(at[b]) << (8 * b);
  return v;
}

uint64_t Get64(const unsigned char* at) {
  uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v |= static_cast<uint64_t>(at[b]) << (8 * b);
  return v;
}

// FNV-1a: an entry cut short by a power cut must not pass for a whole one.
uint64_t Checksum(const unsigned char* bytes, std::size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

// Beside the file the name leads to, through any links, as the purge's new file is.
std::string FindPath() {
  struct stat st;
  std::string real;
  if (FileLinkStatPath(ScoresFileName, st) == 0 && S_ISLNK(st.st_mode) && FileRealPath(ScoresFileName, real) == 0) {
    return FolderOfPath(real) + "/" + RedoFileName;
  }
  return RedoFileName;
}

struct Entry {
  uint64_t Seq, Device, Inode;
  long Number;
  std::size_t BeforeSize;
  const unsigned char* Before;
  const unsigned char* After;
};

bool ParseEntry(const unsigned char* slot, int index, Entry& e) {
  if (std::memcmp(slot, Magic, sizeof Magic) != 0 || Get64(slot + AtChecksum) != Checksum(slot, AtChecksum)) {
    return false;
  }
  e = Entry{Get64(slot + AtSeq), Get64(slot + AtDevice), Get64(slot + AtInode),
            static_cast<long>(Get32(slot + AtNumber)), Get32(slot + AtBeforeSize),
            slot + AtBefore, slot + AtAfter};
  return e.Seq >= 1 && (e.Seq - 1) % RedoSlots == static_cast<uint64_t>(index) && e.Number >= 1 &&
         e.BeforeSize <= RecordSize;
}

int OpenRedo(bool create, int recordsFd) {
  if (RedoFd >= 0) return 0;
  if (Path.empty()) Path = FindPath();
  if (!create) return FileOpen(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0, RedoFd);
  int error = FileOpen(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0666, RedoFd);
  if (error == EEXIST) return FileOpen(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0, RedoFd);
  if (error != 0) return error;
  // Whoever may write the records file must be able to write this one: its
  // group and permission bits (group where the system permits).
  struct stat records;
  error = FileStat(recordsFd, records);
  if (error == 0) error = FileChmod(RedoFd, records.st_mode & 0666);
  if (error == 0) {
    error = FileChown(RedoFd, static_cast<uid_t>(-1), records.st_gid);
    if (error == EPERM) error = 0;
  }
  if (error == 0) error = PutEmptySlots();
  // The name must last before an entry in it can count.
  if (error == 0) error = FileSyncFolder(FolderOfPath(Path));
  if (error != 0) {
    FileClose(RedoFd);
    FileUnlink(Path.c_str());
  }
  return error;
}

int Identify(int recordsFd) {
  if (Known) return 0;
  struct stat st;
  const int error = FileStat(recordsFd, st);
  if (error != 0) return error;
  Device = static_cast<uint64_t>(st.st_dev);
  Inode = static_cast<uint64_t>(st.st_ino);
  Known = true;
  return 0;
}

// Whether every byte in the places of the entries (in order of writing) is
// one that the first entry of its record found there or that one of its
// entries wrote: the file is the one the entries were written for.
bool Accounted(int fd, off_t length, const std::vector<Entry>& entries) {
  std::map<long, std::vector<const Entry*>> byRecord;
  for (const Entry& e : entries) byRecord[e.Number].push_back(&e);
  for (const auto& [number, writes] : byRecord) {
    const off_t at = static_cast<off_t>(number - 1) * RecordSize;
    const Entry& first = *writes.front();
    if (length < at + static_cast<off_t>(first.BeforeSize)) return false;
    unsigned char now[RecordSize];
    std::size_t got = 0;
    if (FileRead(fd, now, RecordSize, at, got) != 0) return false;
    for (std::size_t i = 0; i < got; ++i) {
      bool known = i < first.BeforeSize && now[i] == first.Before[i];
      for (const Entry* e : writes) known = known || now[i] == e->After[i];
      if (!known) return false;
    }
  }
  return true;
}

}  // namespace

void RedoForget() {
  if (RedoFd >= 0) FileClose(RedoFd);
  Path.clear();
  Known = false;
  std::fill(std::begin(Unsynced), std::end(Unsynced), 0);
  Pending = -1;
}

bool RedoBeforeWrite(int fd, long n, const unsigned char* before, std::size_t beforeSize, const unsigned char* after,
                     std::string& failure) {
  failure.clear();
  int error = OpenRedo(true, fd);
  if (error == 0) error = Identify(fd);
  if (error != 0) {
    failure = FileFailure("write", RedoFileName, error);
    return false;
  }
  const int slot = static_cast<int>((NextSeq - 1) % RedoSlots);
  if (Unsynced[slot] != 0) {
    // The entry to be written over may be all there is of its record on the disk.
    error = FileSync(fd, true);
    if (error != 0) {
      failure = FileFailure("write", ScoresFileName, error);
      return false;
    }
    std::fill(std::begin(Unsynced), std::end(Unsynced), 0);
  }
  unsigned char entry[EntrySize] = {};
  std::memcpy(entry, Magic, sizeof Magic);
  Put64(entry + AtSeq, NextSeq);
  Put64(entry + AtDevice, Device);
  Put64(entry + AtInode, Inode);
  Put32(entry + AtNumber, static_cast<uint32_t>(n));
  Put32(entry + AtBeforeSize, static_cast<uint32_t>(beforeSize));
  if (beforeSize > 0) std::memcpy(entry + AtBefore, before, beforeSize);
  std::memcpy(entry + AtAfter, after, RecordSize);
  Put64(entry + AtChecksum, Checksum(entry, AtChecksum));
  error = FileWriteAll(RedoFd, entry, EntrySize, static_cast<off_t>(slot) * static_cast<off_t>(EntrySize));
  if (error == 0) error = FileSync(RedoFd, true);
  if (error != 0) {
    failure = FileFailure("write", RedoFileName, error);
    return false;
  }
  Unsynced[slot] = NextSeq++;
  Pending = slot;
  return true;
}

void RedoTakeBack() {
  if (RedoFd < 0 || Pending < 0) return;
  static const unsigned char none[EntrySize] = {};
  if (FileWriteAll(RedoFd, none, EntrySize, static_cast<off_t>(Pending) * static_cast<off_t>(EntrySize)) == 0 &&
      FileSync(RedoFd, true) == 0) {
    Unsynced[Pending] = 0;
  }
  Pending = -1;
}

bool RedoReplay(int fd, std::string& failure) {
  RedoForget();
  int error = OpenRedo(false, fd);
  if (error == ENOENT) return true;
  std::vector<unsigned char> bytes(EntrySize * RedoSlots);
  std::size_t got = 0;
  if (error == 0) error = FileRead(RedoFd, bytes.data(), bytes.size(), 0, got);
  if (error != 0) {
    failure = FileFailure("read", RedoFileName, error);
    RedoForget();
    return false;
  }
  struct stat st;
  error = Identify(fd);
  if (error == 0) error = FileStat(fd, st);
  std::vector<Entry> own;
  bool any = false;
  for (int slot = 0; error == 0 && static_cast<std::size_t>(slot + 1) * EntrySize <= got; ++slot) {
    Entry e;
    if (!ParseEntry(bytes.data() + static_cast<std::size_t>(slot) * EntrySize, slot, e)) continue;
    any = true;
    NextSeq = std::max(NextSeq, e.Seq + 1);
    if (e.Device == Device && e.Inode == Inode) own.push_back(e);
  }
  std::sort(own.begin(), own.end(), [](const Entry& a, const Entry& b) { return a.Seq < b.Seq; });
  // Entries of a file put in the place by other means are let be.
  if (error == 0 && !own.empty() && Accounted(fd, st.st_size, own)) {
    for (const Entry& e : own) {
      if (error == 0) error = FileWriteAll(fd, e.After, RecordSize, static_cast<off_t>(e.Number - 1) * RecordSize);
    }
    if (error == 0) error = FileSync(fd, true);
  }
  // Every entry is now in the records file for good, or no concern of it:
  // cleared at once by cutting the file to nothing (a cut cannot leave some
  // entries without others), then its slots made again.
  if (error == 0 && any) error = FileTruncate(RedoFd, 0);
  if (error == 0 && any) error = PutEmptySlots();
  if (error != 0) {
    failure = FileFailure("finish the last write of", ScoresFileName, error);
    return false;
  }
  return true;
}
