#include <sched.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/records.h"
#include "cli/sidebyside.h"
#include "harness.h"

namespace {

class RecordsTest : public ProgramTest {};

// Sizes about the slices a large file is read in (1 MiB at least each):
// none, one byte, exactly one slice, and several that do not split evenly.
TEST_F(RecordsTest, AWholeFileIsReadByteForByteWithANulAfterIt) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, (std::size_t{5} << 20) + 3}) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 4096) % 251 + 1);
    WriteFile("file.bin", bytes);
    FileBytes read;
    std::string failure;
    ASSERT_TRUE(ReadWholeFile("file.bin", read, failure)) << failure;
    ASSERT_EQ(read.Size, size);
    EXPECT_TRUE(read.View() == bytes);
    EXPECT_EQ(read.Data[size], '\0');
  }
}

// A file that tells no size (as those of /proc) is read to its end.
TEST_F(RecordsTest, AFileThatGivesNoSizeIsReadToItsEnd) {
  FileBytes read;
  std::string failure;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", read, failure)) << failure;
  EXPECT_EQ(read.View().substr(0, 5), "Name:");
  EXPECT_EQ(read.View().back(), '\n');
}

TEST_F(RecordsTest, MissingAndNotRegularFilesAreFailures) {
  FileBytes read;
  std::string failure;
  EXPECT_FALSE(ReadWholeFile("absent.csv", read, failure));
  EXPECT_EQ(failure, "Cannot open absent.csv: No such file or directory");
  EXPECT_FALSE(ReadWholeFile(".", read, failure));
  EXPECT_EQ(failure, "Cannot read .: not a regular file");
}

// Every job runs exactly once, whether threads share them or the waiting
// thread runs them all, and a job's result is there once Wait returns.
TEST(SideBySide, EveryJobRunsOnceAndIsDoneWhenWaitedFor) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
      SCOPED_TRACE(std::to_string(count) + " jobs on " + std::to_string(threads) + " threads");
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::size_t> result(count, 0);
      SideBySide jobs(count, [&](std::size_t i) {
        runs[i].fetch_add(1);
        result[i] = i * i + 1;
      }, threads);
      // Waited for out of order: each is done when Wait returns.
      for (std::size_t i = count; i-- > 0;) {
        jobs.Wait(i);
        ASSERT_EQ(result[i], i * i + 1);
      }
      jobs.WaitAll();
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i;
    }
  }
}

}  // namespace

// The commands' threads follow the cores the process may use, not the
// machine's count: pinned to one core, one; to two, two.
TEST(SideBySide, CoresFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) allowed.push_back(cpu);
  }
  for (std::size_t n = 1; n <= allowed.size(); ++n) {
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (std::size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &pinned);
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    EXPECT_EQ(SideBySide::Cores(), n);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
