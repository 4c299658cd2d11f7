#pragma once
// Inside the file layer: the one fault hook every step passes, and the power
// cut's record of what is durable.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/files.h"

// What the hook says of a step about to be done.
struct StepVerdict {
  int Error;    // 0: do it; else fail with this errno (EINTR: interrupted once, then done)
  long After;   // a read or write: bytes to move before the failure (-1: none)
  bool Skip;    // a sync not to be done, reported done
};
// The step about to be done on file (fd, when it has one; data, size, at: a
// write's bytes, for a torn write at a power cut). Ends the process at CutAt.
StepVerdict TakeStep(FileStepKind kind, const std::string& file, int fd = -1, const void* data = nullptr,
                     std::size_t size = 0, off_t at = -1);
// The name a descriptor was opened by ("descriptor N" for others).
std::string DescriptorName(int fd);

// The power cut's record, kept only while armed.
bool PowerCutArmed();
void NoteCreated(const char* path);        // a file just made at path
void NoteLosingName(const char* path);     // the file at path is about to lose that name
void NoteSynced(int fd);                   // fd's file is durable as it is now
void NoteSyncedPath(const char* path);
void NoteFolderSynced(const std::string& folder);
// The power cut itself, at a step: the folders put back to what is durable,
// but when tornBytes >= 0 the file of the write about to be done (fd, or
// the path file) keeps what it holds now and tornBytes of the write's bytes.
void CutPower(int fd, const std::string& file, const void* data, std::size_t size, off_t at,
                           long tornBytes);
