#include "cli/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/command.h"
#include "files/files.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

using TextParts = std::function<const std::string&(std::size_t)>;

// Where a file is written in the end: the target of a symbolic link, so the
// link stays a link.
std::string OutputTarget(const std::string& path) {
  struct stat st;
  if (FileLinkStatPath(path.c_str(), st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string target;
  if (FileRealPath(path.c_str(), target) != 0) return path;
  return target;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int WriteParts(int fd, std::size_t count, const TextParts& part) {
  int error = 0;
  for (std::size_t i = 0; i < count && error == 0; ++i) {
    const std::string& text = part(i);
    error = FileWriteAll(fd, text.data(), text.size());
  }
  return error;
}

// Writes the whole text to a new file beside the target, syncs it and
// renames it over the target. A file written over keeps its mode
// (keepMode). 0 or the errno; doing names the step that failed.
int ReplaceOutputFile(const std::string& target, std::size_t count, const TextParts& part, bool keepMode,
                      mode_t mode, const char*& doing) {
  const std::string temp = target + ".part-" + std::to_string(getpid());
  int fd;
  doing = "create";
  int error = FileOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, keepMode ? mode : 0666, fd);
  if (error != 0) return error;
  // The umask does not apply to the mode kept.
  if (keepMode) error = FileChmod(fd, mode);
  if (error == 0) {
    doing = "write";
    error = WriteParts(fd, count, part);
  }
  if (error == 0) {
    doing = "sync";
    error = FileSync(fd, true);
  }
  const int closed = FileClose(fd);
  if (error == 0 && closed != 0) {
    doing = "close";
    error = closed;
  }
  if (error == 0) {
    error = FileRename(temp.c_str(), target.c_str());
    if (error != 0) doing = "rename";
  }
  if (error != 0) {
    FileUnlink(temp.c_str());
    return error;
  }
  // The rename itself lasts once the folder is synced.
  doing = "sync the folder of";
  return FileSyncFolder(FolderOf(target));
}

// A device, a pipe or the like is written as it is: it cannot be replaced.
int WriteOutputStream(const std::string& path, std::size_t count, const TextParts& part, const char*& doing) {
  int fd;
  doing = "open";
  int error = FileOpen(path.c_str(), O_WRONLY, 0, fd);
  if (error != 0) return error;
  doing = "write";
  error = WriteParts(fd, count, part);
  const int closed = FileClose(fd);
  return error != 0 ? error : closed;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::size_t count, const TextParts& part) {
  const std::string target = OutputTarget(path);
  struct stat st;
  const bool exists = FileStatPath(target.c_str(), st) == 0;
  if (exists && IsStoreFile(st.st_dev, st.st_ino)) {
    CommandMessage("will not write the export over " + path + ": it is one of the records files");
    return false;
  }
  const char* doing = "";
  int error;
  if (exists && !S_ISREG(st.st_mode)) {
    error = WriteOutputStream(target, count, part, doing);
  } else {
    error = ReplaceOutputFile(target, count, part, exists, exists ? (st.st_mode & 07777) : 0, doing);
  }
  if (error != 0) {
    CommandMessage(std::string("cannot ") + doing + " " + path + ": " + SystemReason(error));
    return false;
  }
  return true;
}

bool WriteOutputFile(const std::string& path, const std::string& text) {
  return WriteOutputFile(path, 1, [&text](std::size_t) -> const std::string& { return text; });
}
