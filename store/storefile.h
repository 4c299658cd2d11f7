#pragma once
// Store internals shared by the records file, the index and the purge.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/files.h"
#include "files/names.h"

// Reads records first..first+count-1 of "Scores.Ran" (all of them must be
// whole records of the file) into bytes, count * RecordSize of them, in as
// few system calls as the kernel allows. A failure stops the program.
void ReadRecordBlock(long first, long count, unsigned char* bytes);

// The descriptor of the claimed "Scores.Ran" (-1 when none is open).
int ScoresFileDescriptor();
// Makes fd, already locked and now at the name "Scores.Ran", the records
// file in place of the one open (whose lock goes with its descriptor).
void AdoptScoresFile(int fd);

// Puts right what a purge cut short by a crash left behind: lines it added
// to "DELETED.seq" without getting its new file in place come off again.
// false, with the reason in failure, when that could not be done (the purge
// is then refused until it can).
bool FinishCutPurge(std::string& failure);
