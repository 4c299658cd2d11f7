#include "files/site.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/sidebyside.h"
#include "files/files.h"
#include "files/names.h"
#include "files/step.h"

const char* const SiteGeneratorMeta = "<meta name=\"generator\" content=\"Parlenza\">";

namespace {

// Where the site goes: the folder Base in Parent (symbolic links followed,
// so a link to the served folder stays a link), as the user named it.
struct SitePlace {
  std::string Shown;
  std::string Parent;
  std::string Base;
  bool Exists = false;
  mode_t Mode = 0;
};

bool Refuse(const std::string& shown, const std::string& why, std::string& failure) {
  failure = "will not publish to " + shown + ": " + why;
  return false;
}

// True when the folder is the current folder or one holding it: a swap
// would carry the records files away with the old site. Walked up by
// handles that need no right to read the folders.
bool HoldsCurrentFolder(const struct stat& folder) {
  int fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0) {
    struct stat here, up;
    if (fstat(fd, &here) != 0 || SameFile(here, folder)) {
      close(fd);
      return true;  // what cannot be told is taken as the worst
    }
    const int upFd = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = upFd;
    if (fd >= 0 && (fstat(fd, &up) != 0 || SameFile(up, here))) break;  // the root
  }
  if (fd >= 0) close(fd);
  return false;
}

// The folder holds nothing, or the site this program wrote there.
bool EmptyOrSite(const std::string& path, std::string& reason) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) {
    reason = std::string("cannot read it: ") + SystemReason(errno);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = readdir(d)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
  }
  closedir(d);
  if (empty) return true;
  char head[4096];
  std::size_t got = 0;
  if (FILE* index = std::fopen((path + "/index.html").c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, index);
    std::fclose(index);
  }
  if (std::string_view(head, got).find(SiteGeneratorMeta) != std::string_view::npos) return true;
  reason = "it holds files, and no index.html that publish wrote (name a new or empty folder)";
  return false;
}

bool FindPlace(const std::string& dir, SitePlace& place, std::string& failure) {
  place = SitePlace{};
  place.Shown = dir;
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  const std::size_t slash = path.rfind('/');
  place.Parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  place.Base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (place.Base.empty() || place.Base == "." || place.Base == "..") {
    return Refuse(dir, "name the folder itself (not /, . or ..)", failure);
  }
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    failure = "cannot use " + dir + ": " + SystemReason(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return Refuse(dir, "it is not a folder", failure);
  if (HoldsCurrentFolder(st)) return Refuse(dir, "it is or holds the folder of the records files", failure);
  for (const char* name : {ScoresFileName, HistoryFileName}) {
    if (access((path + "/" + name).c_str(), F_OK) == 0) return Refuse(dir, std::string("it holds ") + name, failure);
  }
  std::string reason;
  if (!EmptyOrSite(path, reason)) return Refuse(dir, reason, failure);
  place.Exists = true;
  place.Mode = st.st_mode & 07777;
  return true;
}

bool ProcessAlive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The threads that unlink: an unlink waits on the disk more than it uses a
// core (freeing a file's blocks may wait for their discard), so more of them
// than there are cores.
std::size_t RemovingThreads() { return std::min<std::size_t>(4 * SideBySide::Cores(), 64); }
// Files unlinked by one job.
constexpr std::size_t UnlinksPerJob = 128;

// A folder of a tree being removed: a handle on it, and its name in the
// folder of Parent (an index into the list; -1: the folder at).
struct RemovedFolder {
  int Fd;
  long Parent;
  std::string Name;
};

// Removes the folder name in the folder at, and all it holds, never
// following a link: the folders listed on this thread, their files unlinked
// by several threads at once, then the folders removed, the deepest first.
// 0 or the first errno.
int RemoveTree(int at, const std::string& name) {
  const int top = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) {
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return unlinkat(at, name.c_str(), 0) == 0 ? 0 : errno;
  }
  std::vector<RemovedFolder> folders = {{top, -1, name}};
  std::vector<std::pair<std::size_t, std::string>> files;  // its folder, its name
  int error = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const int fd = dup(folders[f].Fd);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (d == nullptr) {
      if (error == 0) error = errno;
      if (fd >= 0) close(fd);
      continue;
    }
    while (const dirent* entry = readdir(d)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      int sub = -1;
      if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
        sub = openat(folders[f].Fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (sub >= 0) folders.push_back({sub, static_cast<long>(f), entry->d_name});
      else files.emplace_back(f, entry->d_name);
    }
    closedir(d);
  }
  std::mutex errorMutex;
  const auto note = [&](int e) {
    std::lock_guard<std::mutex> hold(errorMutex);
    if (error == 0) error = e;
  };
  {
    SideBySide unlinking(
        (files.size() + UnlinksPerJob - 1) / UnlinksPerJob,
        [&](std::size_t job) {
          const std::size_t end = std::min(files.size(), (job + 1) * UnlinksPerJob);
          for (std::size_t i = job * UnlinksPerJob; i < end; ++i) {
            if (unlinkat(folders[files[i].first].Fd, files[i].second.c_str(), 0) != 0) note(errno);
          }
        },
        RemovingThreads());
    unlinking.WaitAll();
  }
  for (std::size_t f = folders.size(); f-- > 0;) {
    const int parent = folders[f].Parent < 0 ? at : folders[static_cast<std::size_t>(folders[f].Parent)].Fd;
    close(folders[f].Fd);
    if (unlinkat(parent, folders[f].Name.c_str(), AT_REMOVEDIR) != 0 && error == 0) error = errno;
  }
  return error;
}

// "BASE.new-N" or "BASE.old-N": the process number N, else 0.
long LeftoverOf(const std::string& name, const std::string& base) {
  if (name.compare(0, base.size(), base) != 0) return 0;
  const std::string rest = name.substr(base.size());
  if (rest.compare(0, 5, ".new-") != 0 && rest.compare(0, 5, ".old-") != 0) return 0;
  const std::string digits = rest.substr(5);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

// Adds a line to what a site's writing has to tell.
void AddNote(std::string& notes, const std::string& line) {
  if (!notes.empty()) notes += '\n';
  notes += line;
}

// What a publish that died left beside the site. A name of this process is
// one of a dead process that had its number. What cannot be removed is
// noted.
void RemoveLeftovers(int parent, const SitePlace& place, std::string& notes) {
  const int fd = dup(parent);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (d == nullptr) {
    if (fd >= 0) close(fd);
    return;
  }
  std::vector<std::string> dead;
  while (const dirent* entry = readdir(d)) {
    const long pid = LeftoverOf(entry->d_name, place.Base);
    if (pid > 0 && (pid == getpid() || !ProcessAlive(pid))) dead.push_back(entry->d_name);
  }
  closedir(d);
  for (const std::string& name : dead) {
    const int error = RemoveTree(parent, name);
    if (error != 0) {
      AddNote(notes, "cannot remove " + place.Parent + "/" + name + ", left by an earlier publish: " +
                         SystemReason(error));
    }
  }
}

// A step of the site's writing that the layer has no call of its own for
// (a folder made, renamed, its mode, the file system synced): the fault hook
// sees it all the same.
int SiteStep(FileStepKind kind, const std::string& name) { return TakeStep(kind, name).Error; }

int StepMkdir(int at, const std::string& name) {
  const int error = SiteStep(FileStepKind::Open, name);
  if (error != 0) return error;
  return mkdirat(at, name.c_str(), 0777) == 0 ? 0 : errno;
}

int StepRename(int parent, const std::string& from, const std::string& to, unsigned flags = 0) {
  const int error = SiteStep(FileStepKind::Rename, from);
  if (error != 0) return error;
  const int done = flags == 0 ? renameat(parent, from.c_str(), parent, to.c_str())
                              : renameat2(parent, from.c_str(), parent, to.c_str(), flags);
  return done == 0 ? 0 : errno;
}

int SyncFolder(const std::string& path) {
  int fd;
  int error = FileOpen(path.c_str(), O_RDONLY | O_DIRECTORY, 0, fd);
  if (error != 0) return error;
  error = FileSync(fd);
  const int closed = FileClose(fd);
  return error != 0 ? error : closed;
}

// Files formed and written by one job: enough to keep a thread busy, few
// enough that the cores share the end of the work.
constexpr std::size_t FilesPerJob = 32;

// Forms and writes file i into the new folder: one open that makes it, one
// write, one close, and the disk asked to begin writing it (the sync at the
// end then has less to wait for). 0 or the errno; doing names the step.
int WriteOneFile(const std::string& newPath, std::size_t i, const SiteFileForm& form, SiteFile& f,
                 std::string& doing) {
  f.Path.clear();
  f.Text.clear();
  form(i, f);
  const std::string path = newPath + "/" + f.Path;
  int fd;
  int error = FileOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
  if (error != 0) {
    doing = "create " + path;
    return error;
  }
  error = FileWriteAll(fd, f.Text.data(), f.Text.size());
  if (error == 0) FileStartWriteback(fd);
  const int closed = FileClose(fd);
  if (error != 0) doing = "write " + path;
  else if (closed != 0) doing = "close " + path;
  return error != 0 ? error : closed;
}

// The files, formed and written side by side; the first to fail (in the
// order of the files) is the one told. 0 or its errno.
int WriteFiles(const std::string& newPath, std::size_t count, const SiteFileForm& form, std::string& doing) {
  const std::size_t jobs = (count + FilesPerJob - 1) / FilesPerJob;
  std::vector<int> errors(jobs, 0);
  std::vector<std::string> doings(jobs);
  std::atomic<bool> failed{false};
  {
    // One thread under the power cut of the tests (files/site.h).
    SideBySide writing(
        jobs,
        [&](std::size_t job) {
          SiteFile f;
          const std::size_t end = std::min(count, (job + 1) * FilesPerJob);
          for (std::size_t i = job * FilesPerJob; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            errors[job] = WriteOneFile(newPath, i, form, f, doings[job]);
            if (errors[job] != 0) {
              failed.store(true);
              break;
            }
          }
        },
        PowerCutArmed() ? 1 : SideBySide::Cores());
    writing.WaitAll();
  }
  for (std::size_t job = 0; job < jobs; ++job) {
    if (errors[job] != 0) {
      doing = doings[job];
      return errors[job];
    }
  }
  return 0;
}

// Writes the new folder's folders and files and makes them durable. 0 or
// the errno; doing names the step and where it failed.
int WriteNewFolder(int parent, const std::string& newPath, const SitePlace& place,
                   const std::vector<std::string>& folders, std::size_t count, const SiteFileForm& form,
                   std::string& doing) {
  const std::string newName = newPath.substr(newPath.rfind('/') + 1);
  doing = "make the folder " + newPath;
  int error = StepMkdir(parent, newName);
  if (error != 0) return error;
  // A site put in the place of another keeps its mode (what the web server
  // may read), as a replaced export does.
  if (place.Exists) {
    error = SiteStep(FileStepKind::Chmod, newName);
    if (error == 0 && fchmodat(parent, newName.c_str(), place.Mode, 0) != 0) error = errno;
    if (error != 0) return error;
  }
  // Only a handle to make the folders in and to name the file system by.
  const int newFd = openat(parent, newName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (newFd < 0) return errno;
  for (const std::string& folder : folders) {
    doing = "make the folder " + newPath + "/" + folder;
    error = StepMkdir(newFd, folder);
    if (error != 0) break;
  }
  if (error == 0) error = WriteFiles(newPath, count, form, doing);
  // One sync of the file system makes every file durable at once: a sync a
  // file would cost a journal commit each.
  if (error == 0) {
    doing = "sync " + newPath;
    error = SiteStep(FileStepKind::Sync, newPath);
    if (error == 0 && syncfs(newFd) != 0) error = errno;
  }
  close(newFd);
  for (std::size_t i = 0; i <= folders.size() && error == 0; ++i) {
    const std::string path = i < folders.size() ? newPath + "/" + folders[i] : newPath;
    doing = "sync the folder " + path;
    error = SyncFolder(path);
  }
  return error;
}

}  // namespace

bool SiteTargetUsable(const std::string& dir, std::string& failure) {
  SitePlace place;
  return FindPlace(dir, place, failure);
}

bool WriteSite(const std::string& dir, const std::vector<std::string>& folders, std::size_t count,
               const SiteFileForm& form, std::string& failure) {
  failure.clear();
  SitePlace place;
  if (!FindPlace(dir, place, failure)) return false;
  const std::string unchanged = "; " + dir + (place.Exists ? " is as it was" : " was not made");
  // The folders are named from here on by handles of the parent: each step
  // acts on the folder checked, whatever is renamed meanwhile.
  const int parent = open(place.Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    failure = "cannot open the folder " + place.Parent + ": " + SystemReason(errno) + unchanged;
    return false;
  }
  RemoveLeftovers(parent, place, failure);

  const std::string pid = std::to_string(getpid());
  const std::string newName = place.Base + ".new-" + pid, oldName = place.Base + ".old-" + pid;
  const std::string folderOf = place.Parent == "/" ? "/" : place.Parent + "/";
  const std::string newPath = (place.Parent == "." ? "" : folderOf) + newName;
  std::string doing;
  int error = WriteNewFolder(parent, newPath, place, folders, count, form, doing);

  // The swap. Removed afterwards: the old site, by the name it is left at.
  std::string removed;
  if (error == 0 && !place.Exists) {
    doing = "rename " + newPath + " to " + dir;
    error = StepRename(parent, newName, place.Base);
  } else if (error == 0) {
    doing = "exchange " + newPath + " with " + dir;
    error = StepRename(parent, newName, place.Base, RENAME_EXCHANGE);
    if (error == 0) removed = newName;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
      // No exchange on this file system: two renames, the name empty between.
      doing = "rename " + dir + " out of the way";
      error = StepRename(parent, place.Base, oldName);
      if (error == 0) {
        doing = "rename " + newPath + " to " + dir;
        error = StepRename(parent, newName, place.Base);
        if (error == 0) removed = oldName;
        else renameat(parent, oldName.c_str(), parent, place.Base.c_str());
      }
    }
  }
  if (error != 0) {
    RemoveTree(parent, newName);
    close(parent);
    AddNote(failure, "cannot " + doing + ": " + SystemReason(error) + unchanged);
    return false;
  }
  // The rename lasts once the parent is synced.
  error = FileSync(parent);
  const int removeError = removed.empty() ? 0 : RemoveTree(parent, removed);
  close(parent);
  if (removeError != 0) {
    AddNote(failure, "cannot remove the old site " + folderOf + removed + " (the next publish does): " +
                         SystemReason(removeError));
  }
  if (error != 0) {
    AddNote(failure, dir + " is the new site, but the folder " + place.Parent + " could not be synced: " +
                         SystemReason(error));
    return false;
  }
  return true;
}
