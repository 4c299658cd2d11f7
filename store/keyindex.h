#pragma once
// The in-memory key-name index and its two searches.
#include <cstdint>
#include <string>
#include "store/record.h"

struct KeyIndexEntry {
  int16_t RecordNumber;
  char KeyName[20];
};

// A 16-bit record number names at most 32,767 records.
constexpr int KeyIndexCapacity = 32767;
// Positions 1..RecordCount are in use; KeyIndex[0] is not.
extern KeyIndexEntry KeyIndex[KeyIndexCapacity + 1];

// Opens "Scores.Ran", sets RecordCount, fills and sorts the index and reports
// on row 18. A file with more records than the index can hold stops the
// program with a message; nothing is written.
void BuildKeyIndex();
void SortKeyIndex();
bool FindKeyPrefix(const std::string& text, GolferRecord& record);
bool FindKeyExact(const std::string& key, GolferRecord& record);

// BuildKeyIndex without the report on row 18, for the commands: claims the
// file (a refusal stops the program with its message), sets RecordCount,
// fills and sorts the index, and leaves the last record in CurrentRecord.
void LoadKeyIndex();
// Raises RecordCount by one, puts the entry at position RecordCount and sorts.
// The caller has checked that there is room.
void AddKeyIndexEntry(int16_t recordNumber, const char (&keyName)[20]);
// Gives the entry at position a new key name and sorts (nothing when the
// name is the one it has).
void RenameKeyIndexEntry(int position, const char (&keyName)[20]);
// True when a stored key name, trailing blanks removed, equals key.
// Reads nothing and leaves CurrentIndexPos as it is.
bool KeyNameStored(const std::string& key);
