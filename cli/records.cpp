#include "cli/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/csv.h"
#include "cli/sidebyside.h"
#include "handicap/whs_history.h"
#include "files/files.h"
#include "shell/state.h"
#include "store/keyindex.h"

namespace {

// Reads up to size bytes at offset at; fewer only at the end of the file or
// on an error (then error is set).
std::size_t ReadAt(int fd, char* to, std::size_t size, std::size_t at, int& error) {
  std::size_t done = 0;
  error = FileRead(fd, to, size, static_cast<off_t>(at), done);
  return done;
}

// The record numbers in key-name order, from the key names at firstKey,
// stride bytes apart.
std::vector<int> KeyNameOrder(const char* firstKey, std::size_t stride, std::size_t count) {
  const int n = static_cast<int>(count);
  RecordCount = static_cast<int16_t>(n);
  for (int i = 1; i <= n; ++i) {
    KeyIndex[i].RecordNumber = static_cast<int16_t>(i);
    std::memcpy(KeyIndex[i].KeyName, firstKey + static_cast<std::size_t>(i - 1) * stride,
                sizeof KeyIndex[i].KeyName);
  }
  SortKeyIndex();
  std::vector<int> order(count);
  for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = KeyIndex[i].RecordNumber;
  return order;
}

}  // namespace

bool ReadWholeFile(const char* path, FileBytes& bytes, std::string& failure, std::size_t most) {
  bytes = FileBytes{};
  int fd;
  const int opened = FileOpen(path, O_RDONLY | O_NONBLOCK, 0, fd);
  if (opened != 0) {
    failure = FileFailure("open", path, opened);
    return false;
  }
  // Closed however the reading ends, running out of memory included.
  struct Closer {
    int Fd;
    ~Closer() { FileClose(Fd); }
  } closer{fd};
  struct stat st;
  if (const int failed = FileStat(fd, st); failed != 0 || !S_ISREG(st.st_mode)) {
    failure = failed != 0 ? FileFailure("read", path, failed) : FileFailure("read", path, "not a regular file");
    return false;
  }
  const std::string tooLarge = std::string(path) + " is larger than " + std::to_string(most) + " bytes";
  if (static_cast<std::uintmax_t>(st.st_size) > most) {
    failure = tooLarge;
    return false;
  }
  // The size known is read in slices side by side: most of the time goes
  // in the first touch of the fresh buffer's pages, which threads share out.
  // The buffer is not cleared first, for the same reason; room to spare past
  // the size known costs nothing until it is read into.
  const std::size_t known = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::size_t room = known + (std::size_t{1} << 16) + 1;
  bytes.Data.reset(new char[room]);
  int error = 0;
  std::size_t have = 0;
  bool ended = false;
  if (known > 0) {
    constexpr std::size_t SliceBytes = std::size_t{1} << 20;
    const std::size_t count = SideBySide::Parts(known, SliceBytes, SideBySide::Cores());
    const auto from = [&](std::size_t i) { return known * i / count; };
    std::vector<std::size_t> got(count, 0);
    std::vector<int> errors(count, 0);
    char* const to = bytes.Data.get();
    SideBySide(count, [&](std::size_t i) {
      got[i] = ReadAt(fd, to + from(i), from(i + 1) - from(i), from(i), errors[i]);
    }).WaitAll();
    // As one read from the start would have it: up to the first error, or
    // to the end of a file that has grown shorter meanwhile.
    for (std::size_t i = 0; i < count && error == 0 && !ended; ++i) {
      error = errors[i];
      have += got[i];
      ended = got[i] < from(i + 1) - from(i);
    }
  }
  // Whatever more there is: a file grown meanwhile, or one that gives no size.
  while (error == 0 && !ended && have <= most) {
    if (have + 1 == room) {
      std::unique_ptr<char[]> larger(new char[2 * room]);
      std::memcpy(larger.get(), bytes.Data.get(), have);
      bytes.Data = std::move(larger);
      room *= 2;
    }
    const std::size_t wanted = room - 1 - have;
    const std::size_t got = ReadAt(fd, bytes.Data.get() + have, wanted, have, error);
    have += got;
    ended = got < wanted;
  }
  if (error != 0 || have > most) {
    failure = error != 0 ? FileFailure("read", path, error) : tooLarge;
    bytes = FileBytes{};
    return false;
  }
  bytes.Data[have] = '\0';
  bytes.Size = have;
  return true;
}

bool ReadWholeStream(int fd, const std::string& name, FileBytes& bytes, std::string& failure, std::size_t most) {
  bytes = FileBytes{};
  std::size_t room = std::size_t{1} << 16;
  bytes.Data.reset(new char[room]);
  std::size_t have = 0;
  // One byte past the bound is enough to know the input is too large.
  while (have <= most) {
    if (have + 1 == room) {
      std::unique_ptr<char[]> larger(new char[2 * room]);
      std::memcpy(larger.get(), bytes.Data.get(), have);
      bytes.Data = std::move(larger);
      room *= 2;
    }
    std::size_t got = 0;
    const int error = FileReadSome(fd, bytes.Data.get() + have, room - 1 - have, got);
    if (error != 0) {
      failure = FileFailure("read", name, error);
      bytes = FileBytes{};
      return false;
    }
    if (got == 0) break;
    have += got;
  }
  if (have > most) {
    failure = name + " is larger than " + std::to_string(most) + " bytes";
    bytes = FileBytes{};
    return false;
  }
  bytes.Data[have] = '\0';
  bytes.Size = have;
  return true;
}

bool ReadScoresBytes(ScoresFileBytes& file, std::string& failure) {
  file = ScoresFileBytes{};
  if (!ReadWholeFile(ScoresFileName, file.Bytes, failure)) return false;
  const std::size_t count = file.Bytes.Size / RecordSize;
  if (count > static_cast<std::size_t>(KeyIndexCapacity)) {
    failure = std::string("Cannot read ") + ScoresFileName + ": it holds " + std::to_string(count) +
              " records, more than the " + std::to_string(KeyIndexCapacity) + " a record number can name";
    file = ScoresFileBytes{};
    return false;
  }
  file.Count = count;
  file.StrayBytes = static_cast<long>(file.Bytes.Size % RecordSize);
  return true;
}

bool ReadScoresFile(ScoresFileContents& contents, std::string& failure) {
  contents.Records.clear();
  contents.StrayBytes = 0;
  ScoresFileBytes file;
  if (!ReadScoresBytes(file, failure)) return false;
  contents.StrayBytes = file.StrayBytes;
  contents.Records.resize(file.Count);
  for (std::size_t i = 0; i < file.Count; ++i) DecodeRecord(file.Record(static_cast<int>(i) + 1), contents.Records[i]);
  return true;
}

std::vector<int> KeyNameOrder(const ScoresFileBytes& file) {
  return KeyNameOrder(file.Bytes.Data.get() + OffKeyName, RecordSize, file.Count);
}

std::vector<int> KeyNameOrder(const ScoresFileContents& contents) {
  if (contents.Records.empty()) return KeyNameOrder(nullptr, 0, 0);
  return KeyNameOrder(contents.Records[0].KeyName, sizeof(GolferRecord), contents.Records.size());
}

bool ReadCurrentIndexes(const ScoresFileBytes& file, std::unordered_map<std::string, HistoryIndex>& indexes,
                        std::string& failure) {
  return HistoryCatchUpForReading(file.Record(1), static_cast<long>(file.Count), failure) &&
         HistoryCurrentIndexes(indexes, failure);
}

bool ReadCurrentIndexList(const ScoresFileBytes& file, std::vector<HistoryIndexOfKey>& indexes, std::string& failure) {
  return HistoryCatchUpForReading(file.Record(1), static_cast<long>(file.Count), failure) &&
         HistoryIndexList(indexes, failure);
}

const HistoryIndexOfKey* IndexOfGolfer(const std::vector<HistoryIndexOfKey>& indexes, const char* keyName) {
  constexpr std::size_t size = sizeof HistoryIndexOfKey{}.KeyName;
  const auto it = std::lower_bound(indexes.begin(), indexes.end(), keyName,
                                   [](const HistoryIndexOfKey& entry, const char* key) {
                                     return std::memcmp(entry.KeyName, key, size) < 0;
                                   });
  return it != indexes.end() && std::memcmp(it->KeyName, keyName, size) == 0 ? &*it : nullptr;
}

const HistoryIndex& IndexOfGolfer(const std::unordered_map<std::string, HistoryIndex>& indexes,
                                  const GolferRecord& record) {
  static const HistoryIndex none;
  auto it = indexes.find(std::string(record.KeyName, sizeof record.KeyName));
  return it != indexes.end() ? it->second : none;
}

std::string IndexColumn(const std::unordered_map<std::string, HistoryIndex>& indexes, const GolferRecord& record) {
  const HistoryIndex& index = IndexOfGolfer(indexes, record);
  return index.HasIndex ? TenthsText(index.Index) : std::string();
}

// The index in effect on day of every golfer in the history: from the
// scores played before it.
bool IndexesOn(int day, std::unordered_map<std::string, HistoryIndex>& indexes, std::string& failure) {
  std::vector<HistoryRow> rows;
  if (!HistoryRows("", false, rows, failure)) return false;
  std::vector<WhsPlayed> played;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i;
    played.clear();
    for (; end < rows.size() && rows[end].KeyName == rows[i].KeyName; ++end) {
      if (rows[end].HasDifferential) played.push_back({rows[end].PlayedOn, rows[end].Differential});
    }
    WhsHistoryResult result;
    WhsReviseHistory(played, result);
    HistoryIndex& index = indexes[rows[i].KeyName];
    if (const WhsRevision* revision = WhsRevisionInEffect(result, day)) {
      index.HasIndex = revision->HasIndex;
      index.Index = revision->Index;
      index.HasLow = revision->HasLow;
      index.Low = revision->Low;
      index.Adjustment = revision->HasIndex ? WhsAdjustmentText(*revision) : "";
    }
    i = end;
  }
  return true;
}
