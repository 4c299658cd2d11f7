#pragma once
// The one file layer: every open, read, write, sync, rename, link, unlink,
// change of mode or owner, truncation, lock, stat and close of the program
// goes through these (the history's SQLite too, by the VFS of sqlitevfs.h).
// Each is one step of the fault hook FileSteps (a read or write one step per
// system call) and returns 0 or the errno it failed with; EINTR is retried.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// open() with O_CLOEXEC added. fd is -1 on failure.
int FileOpen(const char* path, int flags, mode_t mode, int& fd);
// Reads up to size bytes at offset at (at the file position when at < 0),
// continuing short reads; got < size only at the end of the file. got is set
// on every return.
int FileRead(int fd, void* data, std::size_t size, off_t at, std::size_t& got);
// Writes all size bytes: at the file position when at < 0, else at offset at.
// Short writes are continued. On EAGAIN (a non-blocking descriptor that is
// full) it returns EAGAIN with *written telling how many bytes went out, so
// the caller can wait and write the rest; *written is set on every return.
int FileWriteAll(int fd, const void* data, std::size_t size, off_t at = -1,
                 std::size_t* written = nullptr);
// fsync, or fdatasync when dataOnly (enough where only the bytes must last,
// not the times).
int FileSync(int fd, bool dataOnly = false);
// Makes the names in folder durable: a file made, renamed or removed there.
int FileSyncFolder(const std::string& folder);
// Asks the system to begin writing fd's data to the disk now, without
// waiting, so that a FileSync later has less to wait for. Only a hint: it
// makes nothing durable and changes nothing a crash or a failure could
// show, so it is no step and its failure is no failure.
void FileStartWriteback(int fd);
int FileRename(const char* from, const char* to);
int FileLink(const char* from, const char* to);
// Reads from the position of fd (a pipe, a FIFO, a terminal) up to size
// bytes, waiting for them when fd does not block; EINTR retried. got is how
// many, 0 at the end of the input.
int FileReadSome(int fd, void* data, std::size_t size, std::size_t& got);
// Gives the file open on fd, made with O_TMPFILE and so without a name, the
// name path (which must not exist), by linkat() through /proc/self/fd: no
// privilege is needed for it, as it would be for AT_EMPTY_PATH.
int FileLinkOpen(int fd, const char* path);
// The names in a folder but "." and "..", in no order.
int FileListFolder(const char* folder, std::vector<std::string>& names);
// ENOENT is returned as any other errno: the caller says whether it matters.
int FileUnlink(const char* path);
// A new private folder, its name made from path's last six X's as mkdtemp
// makes it (an open step of that name); and an empty folder's removal (an
// unlink step).
int FileMakeTempFolder(std::string& path);
int FileRemoveFolder(const char* path);
int FileChmod(int fd, mode_t mode);
int FileChown(int fd, uid_t owner, gid_t group);
int FileTruncate(int fd, off_t length);
// The open file description lock on the whole file, to its end however far
// it grows: 0, or the errno (EAGAIN when another description holds it).
int FileLock(int fd);
int FileStat(int fd, struct stat& st);
// The same file: the same device and inode, by whatever name or link.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
int FileStatPath(const char* path, struct stat& st);       // through links
int FileLinkStatPath(const char* path, struct stat& st);   // the link itself
int FileAccess(const char* path, int mode);
// The folder a path is in: "." for a bare name, "/" for one in the root.
std::string FolderOfPath(const std::string& path);
// The path with every link and "." or ".." resolved.
int FileRealPath(const char* path, std::string& resolved);
int FileReadLink(const char* path, std::string& target);
// Tells the layer that the file open on fd now goes by name (after a
// rename), for the steps' records.
void FileRenamed(int fd, const char* name);
// The descriptor is given up (set to -1) whether or not the close succeeds.
int FileClose(int& fd);

// The system's reason for an errno ("No space left on device").
std::string SystemReason(int error);
// The one form of a failure's text below the screens: what was being done,
// to which file, and why ("Cannot write Scores.Ran: No space left on
// device"); the reason is the errno's or the program's own.
std::string FileFailure(const std::string& doing, const std::string& name, int error);
std::string FileFailure(const std::string& doing, const std::string& name, const std::string& reason);

// What a step does.
enum class FileStepKind {
  Open, Read, Write, Sync, DataSync, FolderSync, Rename, Link, Unlink, Chmod, Chown, Truncate, Lock, Stat, Close
};
const char* FileStepKindName(FileStepKind kind);   // "write", "folder sync", ...
inline bool IsSyncStep(FileStepKind kind) {
  return kind == FileStepKind::Sync || kind == FileStepKind::DataSync || kind == FileStepKind::FolderSync;
}

// One step: its kind and the file (the path it was opened or named by).
struct FileStepRecord {
  FileStepKind Kind;
  std::string File;
  bool operator==(const FileStepRecord&) const = default;
};

// The fault hook, inert unless a test arms it. Steps are counted from 1
// since the last ResetFileSteps.
struct FileStepHook {
  int Count = 0;        // steps begun
  int Syncs = 0;        // sync steps begun
  // The process ends by _exit(FileStepCutStatus) just before step CutAt, as a
  // crash would stop it (what was written stays, in the system's cache)...
  int CutAt = 0;
  // ... or as a power cut (PowerCutArm first): what was not durable is lost,
  bool PowerCut = false;
  // except, when step CutAt is a write, what was written to that file so
  // far and the first TornBytes bytes of the write itself.
  long TornBytes = -1;
  // Step FailAt is not done and fails with FailErrno (EINTR: the call is
  // interrupted once, then tried again). For a read or write FailAfter >= 0
  // moves that many bytes first: a short read or write, and with FailErrno
  // 0 only that.
  int FailAt = 0;
  int FailErrno = 0;
  long FailAfter = -1;
  // The SkipSync-th sync step is not done and reported done.
  int SkipSync = 0;
  // Each step kept in Steps.
  bool Record = false;
  std::vector<FileStepRecord> Steps;
  // A test's own doing just before each step (step is its number).
  std::function<void(int step, const FileStepRecord& record)> Before;
};
extern FileStepHook FileSteps;
constexpr int FileStepCutStatus = 86;
void ResetFileSteps();

// The power cut, for tests. Once armed, the layer remembers what is durable
// in the folders given: each file's bytes as of its last sync, each folder's
// names as of its last folder sync (every file in them when armed counts as
// durable as it is). PowerCutNow then puts the folders in that state: data
// not synced is gone, a file made since the folder's last sync is gone, a
// rename or a removal not followed by one is undone.
void PowerCutArm(const std::vector<std::string>& folders);
void PowerCutDisarm();
void PowerCutNow();
