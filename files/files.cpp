/*
 * Wraps the system's file calls in numbered steps, so that a test can watch a step, fail it, cut
 * it short, skip a sync or end the process there. TakeStep counts the step and returns a verdict;
 * simple calls act on it through CallAfter, while open, read, write, sync and close handle it
 * themselves. The wrappers report 0 or an errno value and retry EINTR, except at close. Names
 * remembers what each descriptor was opened as, and while a power cut is armed the Note functions
 * are told what was created, synced or is losing its name.
 */
#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/step.h"

FileStepHook FileSteps;

void ResetFileSteps() { FileSteps = FileStepHook{}; }

std::string SystemReason(int error) { return std::strerror(error); }

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x" the slash is at 0 and the substring would be empty, so the root is returned outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileFailure(const std::string& doing, const std::string& name, int error) {
  return FileFailure(doing, name, SystemReason(error));
}

std::string FileFailure(const std::string& doing, const std::string& name, const std::string& reason) {
  return "Cannot " + doing + " " + name + ": " + reason;
}

namespace {

// Reads of a large file run on several threads at once.
std::mutex HookMutex;
// A test's Before may itself touch files: those are no steps.
thread_local bool InBefore = false;

// The names descriptors were opened by, for the steps' records.
std::mutex NamesMutex;
// Indexed by descriptor number; an empty string means no name is known.
std::vector<std::string> Names;

// Overwrites whatever an earlier file left under the same number, since the system reuses
// descriptors. An empty path clears the entry.
void NameDescriptor(int fd, const char* path) {
  std::lock_guard<std::mutex> hold(NamesMutex);
  if (fd < 0) return;
  if (Names.size() <= static_cast<std::size_t>(fd)) Names.resize(static_cast<std::size_t>(fd) + 1);
  Names[static_cast<std::size_t>(fd)] = path;
}

// Largest single write; a big file goes out in several.
constexpr std::size_t WriteChunk = std::size_t{1} << 20;

// An EINTR the hook asked for, as the system would give it once.
bool Interrupted(StepVerdict& verdict) {
  if (verdict.Error != EINTR) return false;
  // Cleared so that the next try makes the real call; left set, the retry loops would never end.
  verdict.Error = 0;
  errno = EINTR;
  return true;
}

// A call that only fails or succeeds, once the hook has given its verdict:
// rc and errno as the system gives them, EINTR retried.
template <class Call> int CallAfter(StepVerdict verdict, Call call) {
  // Any other error is returned without making the call, so the file system is left as it was.
  if (verdict.Error != 0 && verdict.Error != EINTR) return verdict.Error;
  int rc;
  do {
    // The call must return 0 for success, and otherwise set errno, which is read straight after
    // it.
    rc = Interrupted(verdict) ? -1 : call();
  } while (rc != 0 && errno == EINTR);
  return rc != 0 ? errno : 0;
}

template <class Call> int PathStep(FileStepKind kind, const char* path, Call call) {
  // The step is taken once, outside the retry loop, so a call interrupted several times still
  // counts as one step.
  return CallAfter(TakeStep(kind, path), call);
}

template <class Call> int DescriptorStep(FileStepKind kind, int fd, Call call) {
  return CallAfter(TakeStep(kind, DescriptorName(fd), fd), call);
}

}  // namespace

std::string DescriptorName(int fd) {
  // The name is returned as a copy, because another thread may resize or change Names once the
  // lock is released.
  std::lock_guard<std::mutex> hold(NamesMutex);
  if (fd >= 0 && static_cast<std::size_t>(fd) < Names.size() && !Names[static_cast<std::size_t>(fd)].empty()) {
    return Names[static_cast<std::size_t>(fd)];
  }
  return "descriptor " + std::to_string(fd);
}

StepVerdict TakeStep(FileStepKind kind, const std::string& file, int fd, const void* data, std::size_t size,
                     off_t at) {
  // No error, no limit on the bytes (-1) and no skipping: the call goes ahead normally.
  StepVerdict verdict{0, -1, false};
  // Must come before the lock: this thread already holds HookMutex while Before runs, and locking
  // it again would deadlock.
  if (InBefore) return verdict;
  std::unique_lock<std::mutex> hold(HookMutex);
  const int step = ++FileSteps.Count;
  const bool sync = IsSyncStep(kind);
  // Syncs have a count of their own, so SkipSync = 2 means the second sync, whatever its step
  // number.
  const int syncNumber = sync ? ++FileSteps.Syncs : 0;
  FileStepRecord record{kind, file};
  if (FileSteps.Before) {
    InBefore = true;
    FileSteps.Before(step, record);
    InBefore = false;
  }
  // The cut comes before the step is carried out: with CutAt = 5, steps 1 to 4 have had their turn
  // and step 5 never reaches its own system call. TornBytes is passed on for a write only; other
  // kinds get -1.
  if (FileSteps.CutAt > 0 && step == FileSteps.CutAt) {
    if (FileSteps.PowerCut) CutPower(fd, file, data, size, at, kind == FileStepKind::Write ? FileSteps.TornBytes : -1);
    // _exit runs no atexit handlers and flushes no stdio buffers, so nothing more is written on
    // the way out.
    _exit(FileStepCutStatus);
  }
  // Comes after the cut and after Before, as the move empties the record.
  if (FileSteps.Record) FileSteps.Steps.push_back(std::move(record));
  if (FileSteps.FailAt > 0 && step == FileSteps.FailAt) {
    verdict.Error = FileSteps.FailErrno;
    verdict.After = FileSteps.FailAfter;
  }
  if (sync && FileSteps.SkipSync > 0 && syncNumber == FileSteps.SkipSync) verdict.Skip = true;
  return verdict;
}

const char* FileStepKindName(FileStepKind kind) {
  switch (kind) {
    case FileStepKind::Open: return "open";
    case FileStepKind::Read: return "read";
    case FileStepKind::Write: return "write";
    case FileStepKind::Sync: return "sync";
    case FileStepKind::DataSync: return "data sync";
    case FileStepKind::FolderSync: return "folder sync";
    case FileStepKind::Rename: return "rename";
    case FileStepKind::Link: return "link";
    case FileStepKind::Unlink: return "unlink";
    case FileStepKind::Chmod: return "chmod";
    case FileStepKind::Chown: return "chown";
    case FileStepKind::Truncate: return "truncate";
    case FileStepKind::Lock: return "lock";
    case FileStepKind::Stat: return "stat";
    case FileStepKind::Close: return "close";
  }
  return "?";
}

int FileOpen(const char* path, int flags, mode_t mode, int& fd) {
  fd = -1;
  StepVerdict verdict = TakeStep(FileStepKind::Open, path);
  if (verdict.Error != 0 && verdict.Error != EINTR) return verdict.Error;
  // The power cut's record follows files by name: under it the file system
  // has no unnamed files, and callers take their named way.
  if ((flags & O_TMPFILE) == O_TMPFILE && PowerCutArmed()) return EOPNOTSUPP;
  // Whether this open makes the file, for the power cut's record.
  struct stat before;
  // Asked before the open, since afterwards the name exists either way.
  const bool mayCreate = PowerCutArmed() && (flags & O_CREAT) != 0 && stat(path, &before) != 0;
  do {
    // O_CLOEXEC is added to whatever the caller asks for, so the descriptor is not inherited by a
    // program started later.
    fd = Interrupted(verdict) ? -1 : open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  NameDescriptor(fd, path);
  if (mayCreate) NoteCreated(path);
  return 0;
}

// Reads until size bytes have come or the file ends, each pass being a step of its own. The end of
// the file is no error, so the caller must look at got: asking for 200 bytes of a 50-byte file
// reads 50, then 0, and returns 0 with got = 50. A negative at reads from the descriptor's own
// position.
int FileRead(int fd, void* data, std::size_t size, off_t at, std::size_t& got) {
  char* bytes = static_cast<char*>(data);
  got = 0;
  while (got < size) {
    StepVerdict verdict = TakeStep(FileStepKind::Read, DescriptorName(fd), fd);
    std::size_t n = size - got;
    // With an error and After = 10, up to 10 bytes are really read before the error is returned;
    // with After = -1 the step fails with nothing read.
    if (verdict.After >= 0 && static_cast<std::size_t>(verdict.After) < n) n = static_cast<std::size_t>(verdict.After);
    const bool fails = verdict.Error != 0 && verdict.Error != EINTR;
    if (fails && verdict.After < 0) return verdict.Error;
    ssize_t put;
    do {
      put = Interrupted(verdict) ? -1 : at < 0 ? read(fd, bytes + got, n) : pread(fd, bytes + got, n, at + static_cast<off_t>(got));
    } while (put < 0 && errno == EINTR);
    if (put < 0) return errno;
    got += static_cast<std::size_t>(put);
    if (fails) return verdict.Error;
    // A verdict can bring n down to 0, and reading 0 bytes then says nothing about the end of the
    // file.
    if (put == 0 && n > 0) break;   // the end of the file
  }
  return 0;
}

// Writes everything in chunks of at most 1 MiB, each a step: 2.5 MiB takes three if no write falls
// short. On failure written still tells how much went out, which is how SendPending keeps only the
// rest after EAGAIN. A negative at uses plain write, which pipes and devices need because they
// have no offsets.
int FileWriteAll(int fd, const void* data, std::size_t size, off_t at, std::size_t* written) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    std::size_t n = size - done < WriteChunk ? size - done : WriteChunk;
    const off_t where = at < 0 ? -1 : at + static_cast<off_t>(done);
    StepVerdict verdict = TakeStep(FileStepKind::Write, DescriptorName(fd), fd, bytes + done, n, where);
    if (verdict.After >= 0 && static_cast<std::size_t>(verdict.After) < n) n = static_cast<std::size_t>(verdict.After);
    const bool fails = verdict.Error != 0 && verdict.Error != EINTR;
    if (fails && verdict.After < 0) {
      error = verdict.Error;
      break;
    }
    ssize_t put = 0;
    if (n > 0) {
      do {
        put = Interrupted(verdict) ? -1 : at < 0 ? write(fd, bytes + done, n) : pwrite(fd, bytes + done, n, where);
      } while (put < 0 && errno == EINTR);
    }
    // Counted before any error is acted on, so the bytes of a write cut short by the verdict are
    // reported too.
    if (put > 0) done += static_cast<std::size_t>(put);
    if (fails) {
      error = verdict.Error;
      break;
    }
    if (put < 0 || (put == 0 && n > 0)) {
      // A write that takes nothing without failing sets no errno; EIO stands in for it, as going
      // round again might never end.
      error = put == 0 ? EIO : errno;
      if (error == EWOULDBLOCK) error = EAGAIN;
      break;
    }
  }
  if (written != nullptr) *written = done;
  return error;
}

int FileSync(int fd, bool dataOnly) {
  StepVerdict verdict = TakeStep(dataOnly ? FileStepKind::DataSync : FileStepKind::Sync, DescriptorName(fd), fd);
  // A skipped sync reports success, but nothing is flushed and NoteSynced is not told.
  if (verdict.Skip) return 0;
  if (verdict.Error != 0 && verdict.Error != EINTR) return verdict.Error;
  int rc;
  do {
    rc = Interrupted(verdict) ? -1 : dataOnly ? fdatasync(fd) : fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return errno;
  if (PowerCutArmed()) NoteSynced(fd);
  return 0;
}

int FileSyncFolder(const std::string& folder) {
  // Syncing a folder makes its entries durable, that is, names made, changed or removed in it;
  // syncing a file alone does not promise that.
  StepVerdict verdict = TakeStep(FileStepKind::FolderSync, folder);
  if (verdict.Skip) return 0;
  if (verdict.Error != 0 && verdict.Error != EINTR) return verdict.Error;
  int fd;
  do {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int rc;
  do {
    rc = Interrupted(verdict) ? -1 : fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Saved before close, which may change errno.
  const int error = rc != 0 ? errno : 0;
  close(fd);   // read-only: nothing can be lost at its close
  if (error == 0 && PowerCutArmed()) NoteFolderSynced(folder);
  return error;
}

// Offset 0 with length 0 covers the whole file. This only starts the writing: it takes no step,
// reports nothing and does not replace FileSync.
void FileStartWriteback(int fd) {
  // EINTR too is let be: the hint can only come too late, never do harm.
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileRename(const char* from, const char* to) {
  return PathStep(FileStepKind::Rename, from, [&] {
    // Told before the rename, while the name still leads to the file it is about to lose.
    if (PowerCutArmed()) NoteLosingName(to);
    return rename(from, to);
  });
}

int FileLink(const char* from, const char* to) {
  return PathStep(FileStepKind::Link, from, [&] { return link(from, to); });
}

// Returns after a single successful read, however short; for a nonzero size, got = 0 means the end
// of the input. On a non-blocking descriptor with nothing to read it waits in poll, without a time
// limit, and then tries again.
int FileReadSome(int fd, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  StepVerdict verdict = TakeStep(FileStepKind::Read, DescriptorName(fd), fd);
  if (verdict.Error != 0 && verdict.Error != EINTR) return verdict.Error;
  for (;;) {
    const ssize_t n = read(fd, data, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) return errno;
  }
}

int FileLinkOpen(int fd, const char* path) {
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  const int error = PathStep(FileStepKind::Link, path, [&] {
    // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file
    // itself. This gives a name to a file opened without one; if the path is already taken, the
    // call fails with EEXIST and replaces nothing.
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW);
  });
  if (error == 0) {
    NameDescriptor(fd, path);
    if (PowerCutArmed()) NoteCreated(path);
  }
  return error;
}

int FileListFolder(const char* folder, std::vector<std::string>& names) {
  names.clear();
  return PathStep(FileStepKind::Stat, folder, [&] {
    DIR* dir = opendir(folder);
    // The only failure comes before any name is added, so a retry after EINTR cannot list an entry
    // twice.
    if (dir == nullptr) return -1;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return 0;
  });
}

int FileMakeTempFolder(std::string& path) {
  // path is both template and result: it comes in ending in six X's, and mkdtemp writes the
  // folder's real name over them.
  const std::string pattern = path;
  return PathStep(FileStepKind::Open, pattern.c_str(), [&] {
    path = pattern;   // a try again begins from the X's
    return mkdtemp(path.data()) != nullptr ? 0 : -1;
  });
}

int FileRemoveFolder(const char* path) {
  return PathStep(FileStepKind::Unlink, path, [&] { return rmdir(path); });
}

int FileUnlink(const char* path) {
  return PathStep(FileStepKind::Unlink, path, [&] {
    if (PowerCutArmed()) NoteLosingName(path);
    return unlink(path);
  });
}

int FileChmod(int fd, mode_t mode) {
  return DescriptorStep(FileStepKind::Chmod, fd, [&] { return fchmod(fd, mode); });
}

int FileChown(int fd, uid_t owner, gid_t group) {
  return DescriptorStep(FileStepKind::Chown, fd, [&] { return fchown(fd, owner, group); });
}

int FileTruncate(int fd, off_t length) {
  return DescriptorStep(FileStepKind::Truncate, fd, [&] { return ftruncate(fd, length); });
}

int FileLock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;   // to the end, however far the file grows
  whole.l_pid = 0;
  // An open file description lock belongs to this open, not to the process: a second open of the
  // same file conflicts even within the program, and closing some other descriptor of the file
  // does not release it. SETLK does not wait, so a lock held elsewhere is reported at once. The
  // descriptor must be open for writing.
  return DescriptorStep(FileStepKind::Lock, fd, [&] { return fcntl(fd, F_OFD_SETLK, &whole); });
}

int FileStat(int fd, struct stat& st) {
  return DescriptorStep(FileStepKind::Stat, fd, [&] { return fstat(fd, &st); });
}

int FileStatPath(const char* path, struct stat& st) {
  return PathStep(FileStepKind::Stat, path, [&] { return stat(path, &st); });
}

int FileLinkStatPath(const char* path, struct stat& st) {
  // lstat describes a symbolic link itself, where FileStatPath follows it to its target.
  return PathStep(FileStepKind::Stat, path, [&] { return lstat(path, &st); });
}

int FileAccess(const char* path, int mode) {
  return PathStep(FileStepKind::Stat, path, [&] { return access(path, mode); });
}

int FileRealPath(const char* path, std::string& resolved) {
  return PathStep(FileStepKind::Stat, path, [&] {
    // With a null buffer realpath allocates the result, which is freed once copied; on failure
    // resolved keeps its old value.
    char* real = realpath(path, nullptr);
    if (real == nullptr) return -1;
    resolved = real;
    std::free(real);
    return 0;
  });
}

int FileReadLink(const char* path, std::string& target) {
  return PathStep(FileStepKind::Stat, path, [&] {
    char buf[PATH_MAX];
    const ssize_t n = readlink(path, buf, sizeof buf);
    if (n < 0) return -1;
    // readlink cuts a long target without saying so, so a completely filled buffer is treated as
    // too long.
    if (static_cast<std::size_t>(n) >= sizeof buf) {
      errno = ENAMETOOLONG;
      return -1;
    }
    target.assign(buf, static_cast<std::size_t>(n));
    return 0;
  });
}

// FileRename knows only paths; a caller that keeps the file open gives the new name here, so later
// steps on the descriptor are recorded under it.
void FileRenamed(int fd, const char* name) { NameDescriptor(fd, name); }

int FileClose(int& fd) {
  StepVerdict verdict = TakeStep(FileStepKind::Close, DescriptorName(fd), fd);
  int error = verdict.Error == EINTR ? 0 : verdict.Error;
  // Cleared before the close: once the number is free, another thread's open may get it, and
  // clearing then would wipe the new file's name.
  NameDescriptor(fd, "");
  // Closed even when the step fails: the descriptor must not leak. EINTR
  // from close leaves the descriptor closed on Linux, so it is not retried.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  // Reset in the caller's variable even on error, so a later check for fd < 0 sees it as closed.
  fd = -1;
  return error;
}
