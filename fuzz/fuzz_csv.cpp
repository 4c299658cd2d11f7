// Any bytes as the CSV file of `parlenza import FILE`, run in-process over a
// club of two golfers whose history is in step. A refused import leaves the
// folder byte for byte as it was. One that is taken appends its golfers
// whole, each key name new, says how many, leaves no work file, and leaves a
// history the next start-up finds in step.
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "cli/cli.h"
#include "console/headless.h"
#include "fuzz_common.h"
#include "shell/shell.h"
#include "store/history.h"
#include "store/record.h"

namespace {

const char* const CsvName = "import.csv";
std::string Stored;   // "Scores.Ran" before each import

std::string StoredGolfers() {
  std::string bytes;
  const char* keys[] = {"JONES", "SMITH"};
  for (int g = 0; g < 2; ++g) {
    GolferRecord r{};
    SetField(r.KeyName, keys[g]);
    SetField(r.StartDate, "01-01-24");
    SetField(r.LastName, keys[g]);
    SetField(r.FirstName, "Pat");
    const int scores = g == 0 ? 5 : 0;
    SetTotalScores(r, scores);
    r.Mark = ' ';
    for (int k = 1; k <= scores; ++k) r.Slot[k] = {static_cast<int16_t>(600 + k), static_cast<int16_t>(80 + k), 71.5f, 113.0f};
    unsigned char b[RecordSize];
    EncodeRecord(r, b);
    bytes.append(reinterpret_cast<const char*>(b), RecordSize);
  }
  return bytes;
}

// The command's standard output and error, caught in memory files; the
// sanitizers report to the error output the run began with.
int CaughtOut = -1, CaughtErr = -1, SavedOut = -1, SavedErr = -1;

std::string Caught(int fd) {
  const off_t size = lseek(fd, 0, SEEK_END);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) text.clear();
  return text;
}

struct ImportResult {
  FuzzEnd End;
  int Status;
  std::string Out, Err;
};

ImportResult Import() {
  std::string words[] = {"parlenza", "import", CsvName};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  for (int fd : {CaughtOut, CaughtErr}) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) FuzzFail("cannot empty the caught output");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(CaughtOut, STDOUT_FILENO);
  dup2(CaughtErr, STDERR_FILENO);
  ImportResult result{FuzzEnd::Returned, -1, "", ""};
  result.End = FuzzRun([&] {
    bool runScreens = false;
    result.Status = CommandMain(3, argv, runScreens);
  });
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(SavedOut, STDOUT_FILENO);
  dup2(SavedErr, STDERR_FILENO);
  result.Out = Caught(CaughtOut);
  result.Err = Caught(CaughtErr);
  return result;
}

// The key name of each whole record, blanks and all.
std::set<std::string> KeyNames(const std::string& file) {
  std::set<std::string> keys;
  for (const std::string& r : FuzzRecords(file)) keys.insert(r.substr(OffKeyName, sizeof GolferRecord::KeyName));
  return keys;
}

void CheckTaken(const ImportResult& result) {
  const std::string file = FuzzReadFile("Scores.Ran");
  FUZZ_CHECK(file.size() % RecordSize == 0, "an import left a part record");
  FUZZ_CHECK(file.compare(0, Stored.size(), Stored) == 0, "an import changed the golfers already stored");
  const std::size_t added = (file.size() - Stored.size()) / RecordSize;
  const std::string said = added == 0 ? "Added no golfers to Scores.Ran.\n"
                                      : "Added " + std::to_string(added) + (added == 1 ? " golfer" : " golfers") +
                                            " to Scores.Ran.\n";
  FUZZ_CHECK(result.Out == said, "the import says \"" + result.Out + "\" of " + std::to_string(added) + " golfers");
  FUZZ_CHECK(KeyNames(file).size() == file.size() / RecordSize, "an import left two golfers of one key name");
  const std::string changes = FuzzFolderChanges(CsvName);
  FUZZ_CHECK(changes.find("made") == std::string::npos && changes.find("removed") == std::string::npos,
             "an import left the folder with" + changes);

  // The history took the new golfers in: the next start finds it in step
  // and writes neither file.
  const std::string history = FuzzReadFile(HistoryFileName);
  HeadlessReset();
  HeadlessKey(" ");
  const FuzzEnd start = FuzzRun([] { StartUp(); });
  FUZZ_CHECK(start == FuzzEnd::Returned, "the start-up after an import did not return: " + FuzzFatalMessage);
  FUZZ_CHECK(FuzzFileHolds("Scores.Ran", file), "the start-up after an import changed Scores.Ran");
  FUZZ_CHECK(FuzzFileHolds(HistoryFileName, history), "the start-up after an import caught the history up");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterWorkDir();
  Stored = StoredGolfers();
  FuzzWriteFile("Scores.Ran", Stored);
  HeadlessKey(" ");
  if (FuzzRun([] { StartUp(); }) != FuzzEnd::Returned) FuzzFail("the first start-up did not return");
  FuzzKeepFolder();
  FuzzReset();
  CaughtOut = memfd_create("import-out", 0);
  CaughtErr = memfd_create("import-err", 0);
  SavedOut = dup(STDOUT_FILENO);
  SavedErr = dup(STDERR_FILENO);
  if (CaughtOut < 0 || CaughtErr < 0 || SavedOut < 0 || SavedErr < 0) FuzzFail("cannot catch the command's output");
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(SavedErr)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzWriteFile(CsvName, std::string(reinterpret_cast<const char*>(data), size));
  const ImportResult result = Import();
  FUZZ_CHECK(result.End == FuzzEnd::Returned, "the import stopped the program: " + FuzzFatalMessage);
  FUZZ_CHECK(result.Status == 0 || result.Status == 1, "import exit status " + std::to_string(result.Status));
  if (result.Status == 0) {
    CheckTaken(result);
  } else {
    const std::string changes = FuzzFolderChanges(CsvName);
    FUZZ_CHECK(changes.empty(), "a refused import changed the folder:" + changes + "\n" + result.Err);
    FUZZ_CHECK(result.Err.find("nothing imported") != std::string::npos, "a refusal that does not say so: " + result.Err);
  }
  FuzzReset();
  return 0;
}
