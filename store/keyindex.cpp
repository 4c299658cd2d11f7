#include "store/keyindex.h"

#include <cstring>
#include <utility>

#include "console/screen.h"
#include "console/platform.h"
#include "shell/state.h"
#include "store/storefile.h"
#include "subsfunc/subsfunc.h"

KeyIndexEntry KeyIndex[KeyIndexCapacity + 1];

namespace {

// Records read per system call while the index is built.
constexpr long BuildBlockRecords = 2048;
unsigned char BuildBlock[BuildBlockRecords * RecordSize];

// Length of an entry's key name without its trailing blanks.
int TrimmedLength(const KeyIndexEntry& entry) {
  int n = static_cast<int>(sizeof entry.KeyName);
  while (n > 0 && entry.KeyName[n - 1] == ' ') --n;
  return n;
}

// Byte-wise by unsigned code; a text that begins the other is the smaller.
int CompareTexts(const std::string& s, const char* t, int tLength) {
  int common = static_cast<int>(s.size()) < tLength ? static_cast<int>(s.size()) : tLength;
  int c = common > 0 ? std::memcmp(s.data(), t, static_cast<std::size_t>(common)) : 0;
  if (c != 0) return c;
  if (static_cast<int>(s.size()) == tLength) return 0;
  return static_cast<int>(s.size()) < tLength ? -1 : 1;
}

bool BeginsWith(const KeyIndexEntry& entry, const std::string& s) {
  int t = TrimmedLength(entry);
  return static_cast<int>(s.size()) <= t &&
         (s.empty() || std::memcmp(entry.KeyName, s.data(), s.size()) == 0);
}

}  // namespace

void BuildKeyIndex() {
  OpenScoresFile();
  long count = ScoresFileRecordCount();
  if (count > KeyIndexCapacity) {
    // Indexing only part of the file would let a purge drop the rest.
    PlatformFatal(std::string(ScoresFileName) + " holds " + std::to_string(count) +
                  " records, more than the " + std::to_string(KeyIndexCapacity) +
                  " this program can index; the file has not been changed");
  }
  RecordCount = static_cast<int16_t>(count);
  if (count == 0) {
    CenterText(18, "There are no records in the Scores.Ran file");
  } else {
    CenterText(18, "Sorting by Key Name and building the index...");
    SetCursor(0, 13);
    Locate(18, 63);
    for (long first = 1; first <= count; first += BuildBlockRecords) {
      long n = count - first + 1 < BuildBlockRecords ? count - first + 1 : BuildBlockRecords;
      ReadRecordBlock(first, n, BuildBlock);
      for (long j = 0; j < n; ++j) {
        KeyIndexEntry& entry = KeyIndex[first + j];
        entry.RecordNumber = static_cast<int16_t>(first + j);
        std::memcpy(entry.KeyName, BuildBlock + j * RecordSize + OffKeyName, sizeof entry.KeyName);
      }
      if (first + n > count) DecodeRecord(BuildBlock + (n - 1) * RecordSize, CurrentRecord);
    }
    SortKeyIndex();
    Locate(18, 6);
    PrintText(std::string(70, ' '), Ending::Continue);
    Locate(18, 20);
    PrintWhole(RecordCount, Ending::Continue);
    PrintText("records have been sorted and indexed");
  }
  SetCursor(11, 13);
}

void SortKeyIndex() {
  int n = RecordCount;
  int gap = n / 2;
  while (gap > 0) {
    int limit = n - gap;
    int last;
    do {
      last = 0;
      for (int i = 1; i <= limit; ++i) {
        if (std::memcmp(KeyIndex[i].KeyName, KeyIndex[i + gap].KeyName, sizeof KeyIndex[i].KeyName) > 0) {
          std::swap(KeyIndex[i], KeyIndex[i + gap]);
          last = i;
        }
      }
      limit = last;
    } while (last != 0);
    gap /= 2;
  }
}

bool FindKeyPrefix(const std::string& text, GolferRecord& record) {
  if (RecordCount <= 0) return false;
  int low = 1, high = RecordCount;
  bool found = false;
  while (low <= high) {
    CurrentIndexPos = static_cast<int16_t>((low + high) / 2);
    const KeyIndexEntry& entry = KeyIndex[CurrentIndexPos];
    if (BeginsWith(entry, text)) {
      found = true;
      break;
    }
    if (CompareTexts(text, entry.KeyName, TrimmedLength(entry)) > 0) {
      low = CurrentIndexPos + 1;
    } else {
      high = CurrentIndexPos - 1;
    }
  }
  if (!found) return false;
  while (CurrentIndexPos > 1 && BeginsWith(KeyIndex[CurrentIndexPos - 1], text)) --CurrentIndexPos;
  ReadRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  return true;
}

bool FindKeyExact(const std::string& key, GolferRecord& record) {
  if (RecordCount <= 0) return false;
  int low = 1, high = RecordCount;
  bool found = false;
  while (low <= high) {
    CurrentIndexPos = static_cast<int16_t>((low + high) / 2);
    const KeyIndexEntry& entry = KeyIndex[CurrentIndexPos];
    int c = CompareTexts(key, entry.KeyName, TrimmedLength(entry));
    if (c == 0) {
      found = true;
      break;
    }
    if (c > 0) {
      low = CurrentIndexPos + 1;
    } else {
      high = CurrentIndexPos - 1;
    }
  }
  if (!found) return false;
  ReadRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  return true;
}
