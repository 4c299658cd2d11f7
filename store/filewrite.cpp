/*
 * Wraps the POSIX file calls so that failures come back as errno values and each step can be made
 * to fail on purpose. An operation first asks FileStep, which counts it in the shared FileSteps
 * and may end the process or hand back an error; the system call is then not made, except that
 * FileClose still closes. Because the count runs across all the functions, the same sequence of
 * calls reaches the same step number after ResetFileSteps.
 */
#include "store/filewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "store/storefile.h"

FileStepHook FileSteps = {0, 0, 0, 0};

int FileStep() {
  ++FileSteps.Count;
  // Tested before FailAt, so a step named by both ends the process. _exit runs no destructors or
  // exit handlers and flushes no stdio buffers, so the files stay as the earlier steps left them.
  if (FileSteps.CutAt > 0 && FileSteps.Count == FileSteps.CutAt) _exit(FileStepCutStatus);
  // Equality makes just one step fail: with FailAt 3, calls 1 and 2 return 0, call 3 returns
  // FailErrno and call 4 returns 0 again, so a caller's clean-up after the failure still runs.
  if (FileSteps.FailAt > 0 && FileSteps.Count == FileSteps.FailAt) return FileSteps.FailErrno;
  return 0;
}

void ResetFileSteps() { FileSteps = {0, 0, 0, 0}; }

namespace {

// Largest single write; a big file goes out in several.
constexpr std::size_t WriteChunk = std::size_t{1} << 20;

}  // namespace

int FileOpen(const char* path, int flags, mode_t mode, int& fd) {
  fd = -1;
  int error = FileStep();
  if (error != 0) return error;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int FileWriteAll(int fd, const void* data, std::size_t size, off_t at, std::size_t* written) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    error = FileStep();
    if (error != 0) break;
    // A short write makes the next turn start at the new done, with a step of its own. Written in
    // full, 2.5 MiB takes three steps: 1 MiB, 1 MiB and 0.5 MiB. Size 0 takes none and returns 0.
    std::size_t n = size - done < WriteChunk ? size - done : WriteChunk;
    ssize_t put;
    do {
      put = at < 0 ? write(fd, bytes + done, n) : pwrite(fd, bytes + done, n, at + static_cast<off_t>(done));
    } while (put < 0 && errno == EINTR);
    if (put <= 0) {
      // A write of 0 bytes sets no errno and would loop forever if retried, so it is reported as
      // EIO.
      error = put == 0 ? EIO : errno;
      if (error == EWOULDBLOCK) error = EAGAIN;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (written != nullptr) *written = done;
  return error;
}

int FileSync(int fd, bool dataOnly) {
  int error = FileStep();
  if (error != 0) return error;
  int rc;
  do {
    rc = dataOnly ? fdatasync(fd) : fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc != 0 ? errno : 0;
}

void FileStartWriteback(int fd) {
  // EINTR too is let be: the hint can only come too late, never do harm.
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileClose(int& fd) {
  int error = FileStep();
  // Closed even when the step fails: the descriptor must not leak. EINTR
  // from close leaves the descriptor closed on Linux, so it is not retried.
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  fd = -1;
  return error;
}

int FileStatus(const char* path, struct stat& st, bool follow) {
  int error = FileStep();
  if (error != 0) return error;
  return (follow ? stat(path, &st) : lstat(path, &st)) == 0 ? 0 : errno;
}

int FileStatusOf(int fd, struct stat& st) {
  int error = FileStep();
  if (error != 0) return error;
  return fstat(fd, &st) == 0 ? 0 : errno;
}

int FileReadAt(int fd, void* data, std::size_t size, off_t at, std::size_t& got) {
  got = 0;
  int error = FileStep();
  if (error != 0) return error;
  char* bytes = static_cast<char*>(data);
  while (got < size) {
    // The single step above covers the whole read, however many preads it takes. If a later one
    // fails, got still counts the bytes already placed in data.
    const ssize_t n = pread(fd, bytes + got, size - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int FileReadSome(int fd, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  int error = FileStep();
  if (error != 0) return error;
  for (;;) {
    const ssize_t n = read(fd, data, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    pollfd wait = {fd, POLLIN, 0};
    // The wait has no time limit. A hang-up or error on fd also ends it, and the next read then
    // reports the end of input or the errno.
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) return errno;
  }
}

int FileChangeMode(int fd, mode_t mode) {
  int error = FileStep();
  if (error != 0) return error;
  return fchmod(fd, mode) == 0 ? 0 : errno;
}

int FileRename(const char* from, const char* to) {
  int error = FileStep();
  if (error != 0) return error;
  return rename(from, to) == 0 ? 0 : errno;
}

int FileUnlink(const char* path) {
  int error = FileStep();
  if (error != 0) return error;
  return unlink(path) == 0 ? 0 : errno;
}

int FileLinkOpen(int fd, const char* path) {
  int error = FileStep();
  if (error != 0) return error;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is a symbolic link, so without AT_SYMLINK_FOLLOW linkat would try to link that
  // entry itself and not the open file.
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int FileListFolder(const char* folder, std::vector<std::string>& names) {
  names.clear();
  int error = FileStep();
  if (error != 0) return error;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return errno;
  for (;;) {
    // readdir tells the end from a failure by errno alone.
    errno = 0;
    const struct dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // Saved before closedir, which may change errno. On a failure the names read so far stay in
      // names.
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return error;
}
