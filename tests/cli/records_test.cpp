#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <new>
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

// A file larger than the most asked for is refused by its size, unread: a
// sparse gigabyte costs nothing. One that tells no size is refused once
// more than the most has come.
TEST_F(RecordsTest, AFileLargerThanTheMostIsNotRead) {
  WriteFile("big.csv", "");
  ASSERT_EQ(truncate("big.csv", off_t{1} << 30), 0);
  FileBytes read;
  std::string failure;
  EXPECT_FALSE(ReadWholeFile("big.csv", read, failure, 1000));
  EXPECT_EQ(failure, "big.csv is larger than 1000 bytes");
  EXPECT_EQ(read.Size, 0u);
  EXPECT_FALSE(ReadWholeFile("/proc/self/maps", read, failure, 10));
  EXPECT_EQ(failure, "/proc/self/maps is larger than 10 bytes");
  WriteFile("small.csv", std::string(1000, 'x'));
  EXPECT_TRUE(ReadWholeFile("small.csv", read, failure, 1000)) << failure;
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

// A job that throws, as one that runs out of memory does, throws on the
// thread that waits for it; the other jobs are done all the same, and no
// thread of its own ends the process.
TEST(SideBySide, AJobThatThrowsThrowsFromItsWait) {
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    std::vector<std::atomic<int>> runs(20);
    SideBySide jobs(20, [&](std::size_t i) {
      runs[i].fetch_add(1);
      if (i == 7) throw std::bad_alloc();
    }, threads);
    for (std::size_t i = 0; i < 20; ++i) {
      if (i == 7) EXPECT_THROW(jobs.Wait(i), std::bad_alloc);
      else EXPECT_NO_THROW(jobs.Wait(i));
      EXPECT_EQ(runs[i].load(), 1);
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
