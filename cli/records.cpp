#include "cli/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/state.h"
#include "store/keyindex.h"

bool ReadWholeFile(const char* path, std::string& bytes, std::string& failure) {
  bytes.clear();
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure = std::string("Cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  const char* problem = nullptr;
  if (fstat(fd, &st) != 0) problem = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) problem = "not a regular file";
  if (problem != nullptr) {
    close(fd);
    failure = std::string("Cannot read ") + path + ": " + problem;
    return false;
  }
  // Read straight into place: the size known, then whatever more there is.
  std::size_t have = 0;
  bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t{1} << 16);
  for (;;) {
    if (have == bytes.size()) bytes.resize(2 * bytes.size());
    ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = std::string("Cannot read ") + path + ": " + std::strerror(errno);
      close(fd);
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  close(fd);
  return true;
}

bool ReadScoresFile(ScoresFileContents& contents, std::string& failure) {
  contents.Records.clear();
  contents.StrayBytes = 0;
  std::string bytes;
  if (!ReadWholeFile(ScoresFileName, bytes, failure)) return false;
  std::size_t count = bytes.size() / RecordSize;
  if (count > static_cast<std::size_t>(KeyIndexCapacity)) {
    failure = std::string("Cannot read ") + ScoresFileName + ": it holds " + std::to_string(count) +
              " records, more than the " + std::to_string(KeyIndexCapacity) + " a record number can name";
    return false;
  }
  contents.StrayBytes = static_cast<long>(bytes.size() % RecordSize);
  contents.Records.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + i * RecordSize, contents.Records[i]);
  }
  return true;
}

std::vector<int> KeyNameOrder(const ScoresFileContents& contents) {
  int n = static_cast<int>(contents.Records.size());
  RecordCount = static_cast<int16_t>(n);
  for (int i = 1; i <= n; ++i) {
    KeyIndex[i].RecordNumber = static_cast<int16_t>(i);
    std::memcpy(KeyIndex[i].KeyName, contents.Records[static_cast<std::size_t>(i - 1)].KeyName,
                sizeof KeyIndex[i].KeyName);
  }
  SortKeyIndex();
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = KeyIndex[i].RecordNumber;
  return order;
}
