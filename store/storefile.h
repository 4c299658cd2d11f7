#pragma once
// Store internals shared by the records file, the index and the purge.
#include <cstdint>
#include <string>

// Reads records first..first+count-1 of "Scores.Ran" (all of them must be
// whole records of the file) into bytes, count * RecordSize of them, in as
// few system calls as the kernel allows. A failure stops the program.
void ReadRecordBlock(long first, long count, unsigned char* bytes);

// The purge passes through FileStep() before each of its file operations
// (unlink, open, write, sync, close, rename). Inert unless a test arms it:
// with CutAt = N the process ends by _exit(FileStepCutStatus) just before the
// Nth operation, as a crash or power cut would stop it; with FailAt = N the
// Nth operation is not done and fails with FailErrno instead, as a full disk
// would make it fail.
struct FileStepHook {
  int CutAt;
  int FailAt;
  int FailErrno;
  int Count;    // operations begun since the hook was last reset
};
extern FileStepHook FileSteps;
constexpr int FileStepCutStatus = 86;

// 0 to go on with the operation, or the errno it is to fail with.
int FileStep();
void ResetFileSteps();

// The system's reason for an errno ("No space left on device").
std::string SystemReason(int error);
