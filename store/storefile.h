#pragma once
// Store internals shared by the records file, the index and the purge.
#include <sys/stat.h>

#include <cstdint>
#include <string>

// Reads records first..first+count-1 of "Scores.Ran" (all of them must be
// whole records of the file) into bytes, count * RecordSize of them, in as
// few system calls as the kernel allows. A failure stops the program.
void ReadRecordBlock(long first, long count, unsigned char* bytes);

// The descriptor of the claimed "Scores.Ran" (-1 when none is open).
int ScoresFileDescriptor();
// Makes fd, already locked and now at the name "Scores.Ran", the records
// file in place of the one open (whose lock goes with its descriptor).
void AdoptScoresFile(int fd);
// The same file: the same device and inode, by whatever name or link.
bool SameFile(const struct stat& a, const struct stat& b);
// Takes the open file description lock on the whole file: 0, or the errno
// (EAGAIN when another description holds it).
int LockWholeFile(int fd);

// The purge's other files, in the current directory; the new records file
// is made beside the file that "Scores.Ran" names.
extern const char* const FilterFileName;   // "GolfFILT.DAT"
extern const char* const BackupFileName;   // "Scores.Bak"
extern const char* const IntentFileName;   // "DELETED.pnd"

// Puts right what a purge cut short by a crash left behind: lines it added
// to "DELETED.seq" without getting its new file in place come off again.
// false, with the reason in failure, when that could not be done (the purge
// is then refused until it can).
bool FinishCutPurge(std::string& failure);

// The store passes through FileStep() before each of its file operations
// (unlink, open, write, sync, close, rename, a change of owner and mode).
// Inert unless a test arms it: with CutAt = N the process ends by
// _exit(FileStepCutStatus) just before the Nth operation, as a crash or
// power cut would stop it; with FailAt = N the Nth operation is not done and
// fails with FailErrno instead, as a full disk would make it fail.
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
