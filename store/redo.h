#pragma once
// The redo file "Scores.Rdo", beside the file "Scores.Ran" leads to: every
// record written in place or appended is first put there, with the bytes it
// replaces, and synced; only then is the records file written. A power cut
// in the middle of a record's 301 bytes (which often straddle two pages of
// the disk) leaves a record half old, half new: the next claim of the file
// writes the new one whole again.
//
// The file holds RedoSlots entries in turn, each with its own checksum,
// so that a save costs one sync (the entry's): the records file is synced
// only before an entry whose write may not be on the disk yet is written
// over, once per RedoSlots saves, and at the next claim. An entry names the
// records file by device and inode, and is replayed only while every byte
// of its record is one the entries of that record account for, so that a
// file put in its place by other means is never written over.
#include <sys/types.h>

#include <cstddef>
#include <string>

constexpr int RedoSlots = 32;

// Makes record number n's new bytes (RecordSize of them) durable in the redo
// file, before they are written to the records file (descriptor fd).
// before: the bytes the place holds now, beforeSize of them (fewer than
// RecordSize for an append). false, with the reason in failure, when it
// cannot be.
bool RedoBeforeWrite(int fd, long n, const unsigned char* before, std::size_t beforeSize, const unsigned char* after,
                     std::string& failure);
// After a write of the records file that failed: the entry is taken back
// (best effort: the file has been put back as it was).
void RedoTakeBack();
// At the claim of the records file (descriptor fd, locked): writes again,
// whole, the records of the writes the redo file holds for it, and makes
// them durable. false, with the reason in failure, when that cannot be done.
bool RedoReplay(int fd, std::string& failure);
// Lets go of the redo file (the records file closed or replaced).
void RedoForget();
