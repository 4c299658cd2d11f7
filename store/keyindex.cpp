#include "store/keyindex.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/screen.h"
#include "console/platform.h"
#include "shell/state.h"
#include "store/history.h"
#include "store/storefile.h"
#include "subsfunc/subsfunc.h"

KeyIndexEntry KeyIndex[KeyIndexCapacity + 1];

namespace {

// Records read per system call while the index is built.
constexpr long BuildBlockRecords = 256;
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


// The index's order is the one this diminishing-gap exchange sort gives,
// also where two key names are equal.
void ExchangeSort(int n) {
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

bool IsInOrder(int n) {
  for (int i = 1; i < n; ++i) {
    if (std::memcmp(KeyIndex[i].KeyName, KeyIndex[i + 1].KeyName, sizeof KeyIndex[i].KeyName) > 0) return false;
  }
  return true;
}

// When no two key names are equal, every sort ends in the one ascending
// order, the exchange sort's too. A radix sort gets there in a fraction of
// the time for a large index (start-up with 32,767 golfers must stay quick).
constexpr int RadixSortFrom = 256;

struct SortItem {
  uint64_t Prefix;   // the first 8 bytes of the key name, as a big-endian number
  int32_t Pos;       // its position in KeyIndex
};
SortItem SortItems[KeyIndexCapacity], SortSpare[KeyIndexCapacity];

uint64_t KeyPrefix(const char* key) {
  uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v = (v << 8) | static_cast<unsigned char>(key[b]);
  return v;
}

// Sorts KeyIndex 1..n and returns true, or returns false with KeyIndex as it
// was when two key names are equal.
bool RadixSortDistinct(int n) {
  for (int i = 0; i < n; ++i) SortItems[i] = SortItem{KeyPrefix(KeyIndex[i + 1].KeyName), i + 1};
  // Least significant digit first, 11 bits a digit; each pass is stable. The
  // counts of all six digits are taken in one sweep.
  constexpr int DigitBits = 11, Digits = 6, Buckets = 1 << DigitBits;
  static int counts[Digits][Buckets];
  std::memset(counts, 0, sizeof counts);
  for (int i = 0; i < n; ++i) {
    uint64_t p = SortItems[i].Prefix;
    for (int d = 0; d < Digits; ++d) ++counts[d][(p >> (DigitBits * d)) & (Buckets - 1)];
  }
  SortItem* from = SortItems;
  SortItem* to = SortSpare;
  for (int d = 0; d < Digits; ++d) {
    int shift = DigitBits * d;
    int* count = counts[d];
    if (count[(from[0].Prefix >> shift) & (Buckets - 1)] == n) continue;   // the same digit everywhere
    int start = 0;
    for (int b = 0; b < Buckets; ++b) {
      int here = count[b];
      count[b] = start;
      start += here;
    }
    for (int i = 0; i < n; ++i) to[count[(from[i].Prefix >> shift) & (Buckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  // Names alike in their first 8 bytes are put in order by the rest.
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && from[j].Prefix == from[i].Prefix) ++j;
    if (j - i > 1) {
      std::sort(from + i, from + j, [](const SortItem& a, const SortItem& b) {
        return std::memcmp(KeyIndex[a.Pos].KeyName + 8, KeyIndex[b.Pos].KeyName + 8, 12) < 0;
      });
      for (int k = i + 1; k < j; ++k) {
        if (std::memcmp(KeyIndex[from[k - 1].Pos].KeyName + 8, KeyIndex[from[k].Pos].KeyName + 8, 12) == 0) {
          return false;
        }
      }
    }
    i = j;
  }
  // Position d is to receive the entry now at from[d - 1].Pos: follow each
  // cycle of that permutation, so that no second array of entries is needed.
  for (int d = 1; d <= n; ++d) {
    if (from[d - 1].Pos == 0) continue;   // placed by an earlier cycle
    KeyIndexEntry held = KeyIndex[d];
    int j = d;
    for (;;) {
      int source = from[j - 1].Pos;
      from[j - 1].Pos = 0;
      if (source == d) {
        KeyIndex[j] = held;
        break;
      }
      KeyIndex[j] = KeyIndex[source];
      j = source;
    }
  }
  return true;
}

// The binary search of the exact lookup: the position whose key name,
// trailing blanks removed, equals key, or 0; probe is the last position
// looked at (0 for an empty index).
int ExactPosition(const std::string& key, int& probe) {
  probe = 0;
  int low = 1, high = RecordCount;
  while (low <= high) {
    probe = (low + high) / 2;
    const KeyIndexEntry& entry = KeyIndex[probe];
    int c = CompareTexts(key, entry.KeyName, TrimmedLength(entry));
    if (c == 0) return probe;
    if (c > 0) {
      low = probe + 1;
    } else {
      high = probe - 1;
    }
  }
  return 0;
}

// Every load of the index ends here: count entries in use, sorted, and the
// file's last record (lastRecord: its bytes; nullptr for an empty file,
// which leaves CurrentRecord as it is) in CurrentRecord, as a read-through of
// the file would leave it.
void SettleKeyIndex(int count, const unsigned char* lastRecord) {
  RecordCount = static_cast<int16_t>(count);
  if (lastRecord != nullptr) DecodeRecord(lastRecord, CurrentRecord);
  SortKeyIndex();
}

}  // namespace

void LoadKeyIndex() {
  OpenScoresFile();
  long count = ScoresFileRecordCount();
  if (count > KeyIndexCapacity) {
    // Indexing only part of the file would let a purge drop the rest.
    PlatformFatal(std::string(ScoresFileName) + " holds " + std::to_string(count) +
                  " records, more than the " + std::to_string(KeyIndexCapacity) +
                  " this program can index; the file has not been changed");
  }
  const unsigned char* last = nullptr;
  uint64_t digest = 0;
  for (long first = 1; first <= count; first += BuildBlockRecords) {
    long n = count - first + 1 < BuildBlockRecords ? count - first + 1 : BuildBlockRecords;
    ReadRecordBlock(first, n, BuildBlock);
    digest += HistoryClubDigest(BuildBlock, n);
    for (long j = 0; j < n; ++j) {
      KeyIndexEntry& entry = KeyIndex[first + j];
      entry.RecordNumber = static_cast<int16_t>(first + j);
      std::memcpy(entry.KeyName, BuildBlock + j * RecordSize + OffKeyName, sizeof entry.KeyName);
    }
    if (first + n > count) last = BuildBlock + (n - 1) * RecordSize;
  }
  SettleKeyIndex(static_cast<int>(count), last);
  // A write cut short, or a club's first start with the history.
  std::string failure;
  if (!HistoryCatchUp(HistoryFromRecovery, failure, &digest)) PlatformFatal(failure);
}

void KeepKeyIndexEntries(const std::vector<int16_t>& positions, const unsigned char* lastRecord) {
  // Positions ascend, so each entry moves down or stays: none is overwritten
  // before it has moved.
  int n = 0;
  for (int16_t p : positions) {
    ++n;
    KeyIndex[n] = KeyIndex[p];
    KeyIndex[n].RecordNumber = static_cast<int16_t>(n);
  }
  SettleKeyIndex(n, lastRecord);
}

void ShowKeyIndexReport() {
  if (RecordCount == 0) {
    CenterText(18, "There are no records in the Scores.Ran file");
  } else {
    CenterText(18, "Sorting by Key Name and building the index...");
    Locate(18, 6);
    PrintText(std::string(70, ' '), Ending::Continue);
    Locate(18, 20);
    PrintWhole(RecordCount, Ending::Continue);
    PrintText("records have been sorted and indexed");
  }
  SetCursor(11, 13);
}

void BuildKeyIndex() {
  LoadKeyIndex();
  ShowKeyIndexReport();
}

void AddKeyIndexEntry(int16_t recordNumber, const char (&keyName)[20]) {
  if (RecordCount >= KeyIndexCapacity) {
    PlatformFatal("The index holds " + std::to_string(KeyIndexCapacity) + " golfers: no more can be added");
  }
  ++RecordCount;
  KeyIndex[RecordCount].RecordNumber = recordNumber;
  std::memcpy(KeyIndex[RecordCount].KeyName, keyName, sizeof KeyIndex[RecordCount].KeyName);
  SortKeyIndex();
}

void RenameKeyIndexEntry(int position, const char (&keyName)[20]) {
  KeyIndexEntry& entry = KeyIndex[position];
  if (std::memcmp(entry.KeyName, keyName, sizeof entry.KeyName) == 0) return;
  std::memcpy(entry.KeyName, keyName, sizeof entry.KeyName);
  SortKeyIndex();
}

bool KeyNameStored(const std::string& key) {
  int probe;
  return ExactPosition(key, probe) != 0;
}

void SortKeyIndex() {
  int n = RecordCount;
  if (n < 2 || IsInOrder(n)) return;   // the exchange sort would exchange nothing
  if (n >= RadixSortFrom && RadixSortDistinct(n)) return;
  ExchangeSort(n);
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
  int probe;
  int found = ExactPosition(key, probe);
  CurrentIndexPos = static_cast<int16_t>(probe);
  if (found == 0) return false;
  ReadRecord(KeyIndex[CurrentIndexPos].RecordNumber, record);
  return true;
}
