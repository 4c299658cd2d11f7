#pragma once
// The one place that writes files: the records file, the purge, the
// importer and the printer destinations all write through these, and the
// look-ups that go with a write (stat, a folder's names) are made here too.
// Each but the hint FileStartWriteback does one FileStep() (the
// fault-injection hook of storefile.h) before its operation, a chunked write
// one per chunk, and returns 0 or the errno it failed with.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// open() with O_CLOEXEC added, EINTR retried. fd is -1 on failure.
int FileOpen(const char* path, int flags, mode_t mode, int& fd);
// Writes all size bytes: at the file position when at < 0, else at offset at.
// EINTR is retried and short writes continued. On EAGAIN (a non-blocking
// descriptor that is full) it returns EAGAIN with *written telling how many
// bytes went out, so the caller can wait and write the rest; *written is set
// on every return.
int FileWriteAll(int fd, const void* data, std::size_t size, off_t at = -1,
                 std::size_t* written = nullptr);
// fsync, or fdatasync when dataOnly (enough where only the bytes must last,
// not the times).
int FileSync(int fd, bool dataOnly = false);
// Asks the system to begin writing fd's data to the disk now, without
// waiting, so that a FileSync later has less to wait for. Only a hint: it
// makes nothing durable and changes nothing a crash or a failure could
// show, so it is no FileStep and its failure is no failure (FileSync
// reports a disk that cannot take the data).
void FileStartWriteback(int fd);
// The descriptor is given up (set to -1) whether or not the close succeeds.
int FileClose(int& fd);

// stat(), or lstat() when follow is false.
int FileStatus(const char* path, struct stat& st, bool follow = true);
// fstat().
int FileStatusOf(int fd, struct stat& st);
// Reads up to size bytes at offset at, EINTR retried and short reads
// continued; got is how many, fewer only at the end of the file.
int FileReadAt(int fd, void* data, std::size_t size, off_t at, std::size_t& got);
// Reads from the position of fd (a pipe, a FIFO, a terminal) up to size
// bytes, waiting for them when fd does not block; EINTR retried. got is how
// many, 0 at the end of the input.
int FileReadSome(int fd, void* data, std::size_t size, std::size_t& got);
// fchmod().
int FileChangeMode(int fd, mode_t mode);
// rename() and unlink().
int FileRename(const char* from, const char* to);
int FileUnlink(const char* path);
// Gives the file open on fd, made with O_TMPFILE and so without a name, the
// name path (which must not exist), by linkat() through /proc/self/fd: no
// privilege is needed for it, as it would be for AT_EMPTY_PATH.
int FileLinkOpen(int fd, const char* path);
// The names in a folder but "." and "..", in no order.
int FileListFolder(const char* folder, std::vector<std::string>& names);
