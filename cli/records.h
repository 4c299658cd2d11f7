#pragma once
// Reading "Scores.Ran" for the commands that only read: never opened for
// writing, never created, no lock needed.
#include <string>
#include <vector>

#include "store/record.h"

struct ScoresFileContents {
  std::vector<GolferRecord> Records;  // Records[n - 1] is record n
  long StrayBytes;                    // bytes after the last whole record
};

// Reads the whole of a regular file into bytes. false, with the reason in
// failure ("Cannot open members.csv: No such file or directory").
bool ReadWholeFile(const char* path, std::string& bytes, std::string& failure);

// Reads every whole record. false, with the reason in failure, when the file
// cannot be read (missing, unreadable, more records than a record number
// can name).
bool ReadScoresFile(ScoresFileContents& contents, std::string& failure);

// The record numbers in key-name order: the order of the key-name index.
// Fills KeyIndex and RecordCount as BuildKeyIndex would.
std::vector<int> KeyNameOrder(const ScoresFileContents& contents);
