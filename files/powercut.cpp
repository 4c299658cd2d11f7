// The power cut of the tests, after LevelDB's fault-injection environment:
// what has been made durable is remembered, the rest is forgotten at the cut.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/step.h"

namespace {

// A file, by its life rather than its inode number: its bytes as of its
// last sync, and, once it is about to lose a name, a hard link to it kept
// aside, so that the cut can put the very file (its inode, which the purge's
// intent and the redo file name) back under its names, and no new file
// takes its inode meanwhile. (Kept only then: a second link all along would
// be seen, and refused, by the purge.)
struct Node {
  std::string Durable;
  std::string Kept;
  dev_t Device;
  ino_t Inode;
};

struct Folder {
  std::string Path;
  dev_t Device;
  ino_t Inode;
  std::map<std::string, int> Durable;   // the names as of the last folder sync
};

bool Armed = false;
std::string Aside;   // the folder of the links kept aside
std::vector<Node> Nodes;
std::map<std::pair<dev_t, ino_t>, int> NodeOfInode;
std::vector<Folder> Folders;

int NodeOf(const struct stat& st, bool fresh) {
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = NodeOfInode.find(key);
  if (!fresh && it != NodeOfInode.end()) return it->second;
  Nodes.push_back(Node{"", "", st.st_dev, st.st_ino});
  const int node = static_cast<int>(Nodes.size()) - 1;
  NodeOfInode[key] = node;
  return node;
}

// Links the node's file (now at path) aside, once.
void KeepAside(int node, const std::string& path) {
  Node& n = Nodes[static_cast<std::size_t>(node)];
  if (!n.Kept.empty()) return;
  const std::string kept = Aside + "/" + std::to_string(node);
  if (link(path.c_str(), kept.c_str()) == 0) n.Kept = kept;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(fd, buf, sizeof buf, at);
    if (got <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
    at += got;
  }
  return bytes;
}

std::string ReadPath(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  std::string bytes = ReadAll(fd);
  close(fd);
  return bytes;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The regular files in a folder, by name.
std::map<std::string, struct stat> Listing(const std::string& path) {
  std::map<std::string, struct stat> files;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return files;
  while (struct dirent* e = readdir(dir)) {
    struct stat st;
    const std::string name = e->d_name;
    if (lstat((path + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[name] = st;
  }
  closedir(dir);
  return files;
}

Folder* FolderOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return nullptr;
  for (Folder& f : Folders) {
    if (f.Device == st.st_dev && f.Inode == st.st_ino) return &f;
  }
  return nullptr;
}

void PutFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  close(fd);
}

void Restore() {
  // Every file to be put back that still has a name is linked aside first,
  // before any name changes.
  for (const Folder& f : Folders) {
    for (const auto& [name, st] : Listing(f.Path)) {
      auto it = NodeOfInode.find(std::make_pair(st.st_dev, st.st_ino));
      if (it != NodeOfInode.end()) KeepAside(it->second, f.Path + "/" + name);
    }
  }
  for (const Folder& f : Folders) {
    for (const auto& [name, st] : Listing(f.Path)) {
      if (f.Durable.count(name) == 0) unlink((f.Path + "/" + name).c_str());
    }
    for (const auto& [name, node] : f.Durable) {
      const Node& n = Nodes[static_cast<std::size_t>(node)];
      const std::string path = f.Path + "/" + name;
      const std::string back = Aside + "/back";
      // (A rename between two names of one file does nothing: back goes after.)
      if (!n.Kept.empty() && link(n.Kept.c_str(), back.c_str()) == 0) rename(back.c_str(), path.c_str());
      else unlink(path.c_str());
      unlink(back.c_str());
      PutFile(path, n.Durable);
    }
  }
}

void RemoveAside() {
  DIR* dir = opendir(Aside.c_str());
  if (dir != nullptr) {
    while (struct dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') unlink((Aside + "/" + e->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(Aside.c_str());
}

}  // namespace

bool PowerCutArmed() { return Armed; }

void PowerCutArm(const std::vector<std::string>& folders) {
  PowerCutDisarm();
  Armed = true;
  if (folders.empty()) return;
  for (const std::string& path : folders) {
    struct stat st;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) continue;
    const std::string absolute = real;
    std::free(real);
    if (stat(absolute.c_str(), &st) != 0) continue;
    Folder f{absolute, st.st_dev, st.st_ino, {}};
    if (Aside.empty()) {
      // Inside the first folder (the same file system), a folder: no file of it.
      Aside = absolute + "/.powercut";
      RemoveAside();
      mkdir(Aside.c_str(), 0700);
    }
    for (const auto& [name, file] : Listing(absolute)) {
      const int node = NodeOf(file, false);
      Nodes[static_cast<std::size_t>(node)].Durable = ReadPath(absolute + "/" + name);
      f.Durable[name] = node;
    }
    Folders.push_back(std::move(f));
  }
}

void PowerCutDisarm() {
  if (!Aside.empty()) RemoveAside();
  Aside.clear();
  Armed = false;
  Nodes.clear();
  NodeOfInode.clear();
  Folders.clear();
}

void PowerCutNow() {
  if (Armed) Restore();
}

void NoteLosingName(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  KeepAside(NodeOf(st, false), path);
}

void NoteCreated(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0) NodeOf(st, true);
}

void NoteSynced(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  Nodes[static_cast<std::size_t>(NodeOf(st, false))].Durable = ReadPath(DescriptorPath(fd));
}

void NoteSyncedPath(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  Nodes[static_cast<std::size_t>(NodeOf(st, false))].Durable = ReadPath(path);
}

void NoteFolderSynced(const std::string& folder) {
  Folder* f = FolderOf(folder);
  if (f == nullptr) return;
  f->Durable.clear();
  for (const auto& [name, st] : Listing(f->Path)) f->Durable[name] = NodeOf(st, false);
}

void CutPower(int fd, const std::string& file, const void* data, std::size_t size, off_t at, long tornBytes) {
  if (!Armed) return;
  if (tornBytes >= 0 && data != nullptr) {
    struct stat st;
    const bool found = fd >= 0 ? fstat(fd, &st) == 0 : stat(file.c_str(), &st) == 0;
    if (found && S_ISREG(st.st_mode)) {
      std::string now = fd >= 0 ? ReadPath(DescriptorPath(fd)) : ReadPath(file);
      off_t where = at;
      if (where < 0 && fd >= 0) {
        where = (fcntl(fd, F_GETFL) & O_APPEND) != 0 ? static_cast<off_t>(now.size()) : lseek(fd, 0, SEEK_CUR);
      }
      const std::size_t kept = static_cast<std::size_t>(tornBytes) < size ? static_cast<std::size_t>(tornBytes) : size;
      const std::size_t from = static_cast<std::size_t>(where < 0 ? 0 : where);
      if (now.size() < from + kept) now.resize(from + kept, '\0');
      now.replace(from, kept, static_cast<const char*>(data), kept);
      Nodes[static_cast<std::size_t>(NodeOf(st, false))].Durable = now;
    }
  }
  Restore();
}
