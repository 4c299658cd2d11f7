#pragma once
// Reading "Scores.Ran" for the commands that only read: never opened for
// writing, never created, no lock needed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unordered_map>

#include "store/history.h"
#include "store/record.h"

// A file's bytes, with a NUL after the last one (the CSV reader stops at it).
struct FileBytes {
  std::unique_ptr<char[]> Data;
  std::size_t Size = 0;
  std::string_view View() const { return {Data.get(), Size}; }
};

// The whole records of "Scores.Ran" as stored.
struct ScoresFileBytes {
  FileBytes Bytes;
  std::size_t Count = 0;  // whole records
  long StrayBytes = 0;    // bytes after the last whole record
  const unsigned char* Record(int n) const {  // record n, from 1
    return reinterpret_cast<const unsigned char*>(Bytes.Data.get()) + static_cast<std::size_t>(n - 1) * RecordSize;
  }
};

struct ScoresFileContents {
  std::vector<GolferRecord> Records;  // Records[n - 1] is record n
  long StrayBytes;                    // bytes after the last whole record
};

// Reads the whole of a regular file. false, with the reason in failure
// ("Cannot open members.csv: No such file or directory"); a file of more
// than most bytes is not read ("members.csv is larger than 1000 bytes").
bool ReadWholeFile(const char* path, FileBytes& bytes, std::string& failure, std::size_t most = SIZE_MAX);
// The same for what a descriptor gives to its end (a pipe, a FIFO,
// standard input), name naming it in failure: read until more than most
// bytes came, then refused.
bool ReadWholeStream(int fd, const std::string& name, FileBytes& bytes, std::string& failure,
                     std::size_t most = SIZE_MAX);

// Reads every whole record, as stored or decoded. false, with the reason in
// failure, when the file cannot be read (missing, unreadable, more records
// than a record number can name).
bool ReadScoresBytes(ScoresFileBytes& file, std::string& failure);
bool ReadScoresFile(ScoresFileContents& contents, std::string& failure);

// The index after every score held, from the history, of each golfer of
// file (keyed by the 20 bytes of the key name): the history caught up first
// when it lags behind the file.
bool ReadCurrentIndexes(const ScoresFileBytes& file, std::unordered_map<std::string, HistoryIndex>& indexes,
                        std::string& failure);
// The same as a list in the byte order of the key names (the index alone).
bool ReadCurrentIndexList(const ScoresFileBytes& file, std::vector<HistoryIndexOfKey>& indexes, std::string& failure);
// The golfer's entry in such a list, or nullptr.
const HistoryIndexOfKey* IndexOfGolfer(const std::vector<HistoryIndexOfKey>& indexes, const char* keyName);
// The index in effect on day of every golfer in the history (the history
// as it stands: ReadCurrentIndexes catches it up): from the scores played
// before that day.
bool IndexesOn(int day, std::unordered_map<std::string, HistoryIndex>& indexes, std::string& failure);
// The golfer's entry (one without an index when there is none).
const HistoryIndex& IndexOfGolfer(const std::unordered_map<std::string, HistoryIndex>& indexes,
                                  const GolferRecord& record);
// The index column's text: "12.3", "" for none.
std::string IndexColumn(const std::unordered_map<std::string, HistoryIndex>& indexes, const GolferRecord& record);

// The record numbers in key-name order: the order of the key-name index.
// Fills KeyIndex and RecordCount as BuildKeyIndex would.
std::vector<int> KeyNameOrder(const ScoresFileBytes& file);
std::vector<int> KeyNameOrder(const ScoresFileContents& contents);
