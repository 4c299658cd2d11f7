#pragma once
// The one place that writes files: the records file, the purge, the
// importer and the printer destinations all write through these. Each does
// one FileStep() (the fault-injection hook of storefile.h) before its
// operation, a chunked write one per chunk, and returns 0 or the errno it
// failed with.
#include <sys/types.h>

#include <cstddef>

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
// The descriptor is given up (set to -1) whether or not the close succeeds.
int FileClose(int& fd);
