#include "cli/outputfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/command.h"
#include "files/files.h"
#include "store/history.h"
#include "store/purge.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

using TextParts = std::function<const std::string&(std::size_t)>;

// The names of the program's own files. Any folder may be some club's data
// folder (-C DIR), so a name is refused in whatever folder it is: one the
// purge has yet to make would be taken for its leftover and removed at the
// next start, the others would be overwritten. Printer.txt is the user's to
// print and delete, but the next sheet is appended to it, which would spoil
// the export and the sheets held there alike.
const char* const OwnFileNames[] = {
    ScoresFileName,  DeletedFileName, FilterFileName,       BackupFileName,       IntentFileName,
    HistoryFileName, "History.db-journal", "History.db-wal", "History.db-shm", "Printer.txt",
};

// A FAT stick, as the records may be kept on, does not tell "scores.ran"
// from "Scores.Ran".
bool SameNameAnyCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The last part of a path, slashes at its end left off.
std::string BaseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The own file's name that path ends in, or nullptr.
const char* OwnFileName(const std::string& path) {
  const std::string base = BaseName(path);
  for (const char* name : OwnFileNames) {
    if (SameNameAnyCase(base, name)) return name;
  }
  return nullptr;
}

// Where a file is written in the end: the target of a symbolic link, so the
// link stays a link.
std::string OutputTarget(const std::string& path) {
  struct stat st;
  if (FileLinkStatPath(path.c_str(), st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string target;
  if (FileRealPath(path.c_str(), target) != 0) return path;
  return target;
}

// Why a regular file of another name is not to be written over: it holds
// what no export can be. A records file (of another club, a copy, a hard
// link) has a size of whole records and a first record as the program
// writes one: the count of scores of digits and blanks, the mark '*' or a
// blank (or zero bytes, a record not yet filled). The text of an export
// never passes: its header puts a comma where the count would be. An SQLite
// database, the history under another name, begins with its magic. ""
// when neither.
std::string HeldContent(const std::string& path, const struct stat& st) {
  constexpr char SqliteMagic[] = "SQLite format 3";   // and its NUL: 16 bytes
  int fd;
  if (FileOpen(path.c_str(), O_RDONLY | O_NONBLOCK, 0, fd) != 0) return "";
  unsigned char first[RecordSize];
  std::size_t got = 0;
  const int error = FileRead(fd, first, sizeof first, 0, got);
  FileClose(fd);
  if (error != 0) return "";
  if (got >= sizeof SqliteMagic && std::memcmp(first, SqliteMagic, sizeof SqliteMagic) == 0) {
    return "it is an SQLite database";
  }
  if (st.st_size == 0 || st.st_size % RecordSize != 0 || got != RecordSize) return "";
  for (int i = OffTotalScores; i < OffTotalScores + 3; ++i) {
    const unsigned char b = first[i];
    if (b != ' ' && b != '\0' && b != '-' && (b < '0' || b > '9')) return "";
  }
  const unsigned char mark = first[OffMark];
  if (mark != '*' && mark != ' ' && mark != '\0') return "";
  return "it holds golfer records";
}

// A leftover "NAME.part-PID" beside the target, of an export whose process
// has ended (a named temporary is left only by one killed while it wrote).
// A file with this process's number can only be from an earlier process
// that had it. Names of other forms are not touched.
void RemoveDeadLeftovers(const std::string& folder, const std::string& base) {
  std::vector<std::string> names;
  if (FileListFolder(folder.c_str(), names) != 0) return;
  const std::string stem = base + ".part-";
  for (const std::string& name : names) {
    if (name.size() <= stem.size() || name.size() > stem.size() + 9 || name.compare(0, stem.size(), stem) != 0) {
      continue;
    }
    const std::string digits = name.substr(stem.size());
    if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    const bool dead = pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
    if (dead) FileUnlink((folder + "/" + name).c_str());
  }
}

// Past this many bytes written since the last hint, a file to be synced is
// given to the disk while the later parts are still being formed, so that
// the sync at the end waits for the last of them only.
constexpr std::size_t WritebackBytes = std::size_t{2} << 20;

int WriteParts(int fd, std::size_t count, const TextParts& part, bool toSync) {
  int error = 0;
  std::size_t unhinted = 0;
  for (std::size_t i = 0; i < count && error == 0; ++i) {
    const std::string& text = part(i);
    error = WriteAllWaiting(fd, text.data(), text.size());
    unhinted += text.size();
    if (toSync && error == 0 && unhinted >= WritebackBytes && i + 1 < count) {
      FileStartWriteback(fd);
      unhinted = 0;
    }
  }
  return error;
}

// What the user reads of a step that failed: what was being done to the
// file named path, and why.
bool OutputFailed(std::string& failure, const char* doing, const std::string& path, int error,
                  const char* reason = nullptr) {
  failure = std::string("cannot ") + doing + " " + path + ": " + (reason != nullptr ? reason : SystemReason(error));
  return false;
}

// Writes the whole text to a new file, syncs it and only then gives it the
// target's name, so the target is the whole old file or the whole new one.
// The new file has no name while it is written (O_TMPFILE), so an export
// killed meanwhile leaves nothing; where the file system has no such files
// it is "TARGET.part-PID" beside the target from the start. A file written
// over keeps its mode (keepMode). false, with the reason in failure (path
// is the name the user gave).
bool ReplaceOutputFile(const std::string& path, const std::string& target, std::size_t count, const TextParts& part,
                       bool keepMode, mode_t mode, std::string& failure) {
  const std::string folder = FolderOfPath(target);
  RemoveDeadLeftovers(folder, BaseName(target));
  const std::string temp = target + ".part-" + std::to_string(getpid());
  const mode_t created = keepMode ? mode : 0666;
  int fd;
  struct stat proc;
  // The name is given through /proc; without it a named temporary is used.
  bool unnamed = FileStatPath("/proc/self/fd", proc) == 0;
  int error = unnamed ? FileOpen(folder.c_str(), O_TMPFILE | O_WRONLY, created, fd) : EOPNOTSUPP;
  // EISDIR: a kernel without O_TMPFILE takes it for O_DIRECTORY.
  if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
    unnamed = false;
    error = FileOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, created, fd);
  }
  if (error != 0) return OutputFailed(failure, "create", path, error);
  bool tempNamed = !unnamed;
  const char* doing = "write";
  // The umask does not apply to the mode kept.
  if (keepMode) error = FileChmod(fd, mode);
  if (error == 0) error = WriteParts(fd, count, part, true);
  if (error == 0) {
    doing = "sync";
    error = FileSync(fd, true);
  }
  // Named beside the target only now that it is whole (a link cannot
  // replace a file): killed before the rename below, it is a leftover the
  // next export removes.
  if (error == 0 && unnamed) {
    doing = "rename";
    error = FileLinkOpen(fd, temp.c_str());
    tempNamed = error == 0;
  }
  const int closed = FileClose(fd);
  if (error == 0 && closed != 0) {
    doing = "close";
    error = closed;
  }
  if (error == 0) {
    doing = "rename";
    error = FileRename(temp.c_str(), target.c_str());
    if (error == 0) tempNamed = false;
  }
  if (error != 0) {
    if (tempNamed) FileUnlink(temp.c_str());
    return OutputFailed(failure, doing, path, error);
  }
  // The new name lasts once the folder is synced.
  error = FileSyncFolder(folder);
  return error == 0 || OutputFailed(failure, "sync the folder of", path, error);
}

// A device, a pipe or the like is written as it is: it cannot be replaced.
// Opened without waiting, so a FIFO nobody reads is a failure, not a hang.
bool WriteOutputStream(const std::string& path, const std::string& target, bool fifo, std::size_t count,
                       const TextParts& part, std::string& failure) {
  int fd;
  int error = FileOpen(target.c_str(), O_WRONLY | O_NONBLOCK, 0, fd);
  if (error != 0) {
    return OutputFailed(failure, "open", path, error, error == ENXIO && fifo ? "the FIFO has no reader" : nullptr);
  }
  error = WriteParts(fd, count, part, false);
  const int closed = FileClose(fd);
  if (error == 0) error = closed;
  return error == 0 || OutputFailed(failure, "write", path, error);
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::size_t count, const TextParts& part, std::string& failure) {
  const std::string target = OutputTarget(path);
  struct stat st;
  const int looked = FileStatPath(target.c_str(), st);
  if (looked != 0 && looked != ENOENT) {
    return OutputFailed(failure, "read", path, looked);
  }
  const bool exists = looked == 0;
  if (exists && IsStoreFile(st.st_dev, st.st_ino)) {
    failure = "will not write the export over " + path + ": it is one of the records files";
    return false;
  }
  for (const std::string& name : {path, target}) {
    if (const char* own = OwnFileName(name)) {
      failure = "will not write the export to " + path + ": " + own + " is the name of one of Parlenza's own files";
      return false;
    }
  }
  if (exists && S_ISREG(st.st_mode)) {
    const std::string held = HeldContent(target, st);
    if (!held.empty()) {
      failure = "will not write the export over " + path + ": " + held;
      return false;
    }
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteOutputStream(path, target, S_ISFIFO(st.st_mode), count, part, failure);
  return ReplaceOutputFile(path, target, count, part, exists, exists ? (st.st_mode & 07777) : 0, failure);
}

bool WriteOutputFile(const std::string& path, const std::string& text, std::string& failure) {
  return WriteOutputFile(path, 1, [&text](std::size_t) -> const std::string& { return text; }, failure);
}
