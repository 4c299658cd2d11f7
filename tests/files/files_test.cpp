// The one file writer: whole writes at a position or an offset, the count
// written when a non-blocking pipe is full or a step fails, and each step
// passing the fault hook.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "harness.h"
#include "files/files.h"

namespace {

class FileWriteTest : public ProgramTest {
 protected:
  void TearDown() override {
    ResetFileSteps();
    ProgramTest::TearDown();
  }
};

}  // namespace

TEST_F(FileWriteTest, WritesEverythingAtThePositionOrAtAnOffset) {
  int fd;
  ASSERT_EQ(FileOpen("out", O_RDWR | O_CREAT | O_EXCL, 0644, fd), 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // More than one chunk, so the write is continued.
  const std::string big(3 * (1 << 20) + 5, 'a');
  std::size_t written = 0;
  EXPECT_EQ(FileWriteAll(fd, big.data(), big.size(), -1, &written), 0);
  EXPECT_EQ(written, big.size());
  EXPECT_EQ(FileWriteAll(fd, "xyz", 3, 1), 0);
  EXPECT_EQ(FileWriteAll(fd, "END", 3), 0);   // at the position: after the first write
  EXPECT_EQ(FileSync(fd), 0);
  EXPECT_EQ(FileSync(fd, true), 0);
  EXPECT_EQ(FileClose(fd), 0);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(ReadFile("out"), "a" + std::string("xyz") + big.substr(4) + "END");
  EXPECT_EQ(FileOpen("out", O_RDWR | O_CREAT | O_EXCL, 0644, fd), EEXIST);
  EXPECT_EQ(fd, -1);
}

TEST_F(FileWriteTest, AFullPipeGivesEagainWithTheCountWritten) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'p');   // more than a pipe holds
  std::size_t written = 12345;
  EXPECT_EQ(FileWriteAll(fds[1], bytes.data(), bytes.size(), -1, &written), EAGAIN);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  std::string got;
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got.size(), written);
  // The rest goes once there is room.
  std::size_t more = 0;
  EXPECT_EQ(FileWriteAll(fds[1], bytes.data() + written, 1000, -1, &more), 0);
  EXPECT_EQ(more, 1000u);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(FileWriteTest, EachStepPassesTheHook) {
  const std::string big(2 * (1 << 20) + 1, 'b');
  // Steps: open, write chunk 1, 2, 3, sync, close.
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    unlink("out");
    ResetFileSteps();
    FileSteps.FailAt = n;
    FileSteps.FailErrno = ENOSPC;
    int fd;
    int opened = FileOpen("out", O_WRONLY | O_CREAT, 0644, fd);
    if (n == 1) {
      EXPECT_EQ(opened, ENOSPC);
      EXPECT_EQ(fd, -1);
      EXPECT_FALSE(FileExists("out"));
      continue;
    }
    std::size_t written = 0;
    int wrote = FileWriteAll(fd, big.data(), big.size(), -1, &written);
    EXPECT_EQ(wrote, n <= 4 ? ENOSPC : 0);
    EXPECT_EQ(written, n <= 4 ? static_cast<std::size_t>(n - 2) << 20 : big.size());
    EXPECT_EQ(FileSync(fd), n == 5 ? ENOSPC : 0);
    EXPECT_EQ(FileClose(fd), n == 6 ? ENOSPC : 0);
    EXPECT_EQ(fd, -1);   // closed all the same
    EXPECT_EQ(FileSteps.Count, n <= 4 ? n + 2 : 6);   // a failed write stops at its chunk
  }
}

// The power cut of the tests keeps what was made durable and nothing else.
TEST_F(FileWriteTest, APowerCutKeepsWhatWasMadeDurableAndNothingElse) {
  struct Case {
    const char* Name;
    std::function<void()> Do;
    std::vector<std::pair<std::string, std::string>> After;   // name, bytes ("-": no such file)
  };
  const auto make = [](const char* name, const std::string& bytes, bool sync, bool folder) {
    int fd;
    ASSERT_EQ(FileOpen(name, O_WRONLY | O_CREAT | O_TRUNC, 0644, fd), 0);
    ASSERT_EQ(FileWriteAll(fd, bytes.data(), bytes.size()), 0);
    if (sync) {
      ASSERT_EQ(FileSync(fd), 0);
    }
    FileClose(fd);
    if (folder) {
      ASSERT_EQ(FileSyncFolder("."), 0);
    }
  };
  const Case cases[] = {
      {"a write not synced is lost", [&] { make("old", "new bytes", false, false); }, {{"old", "old bytes"}}},
      {"a synced write stays", [&] { make("old", "new bytes", true, false); }, {{"old", "new bytes"}}},
      {"a new file without a folder sync is gone", [&] { make("made", "x", true, false); }, {{"made", "-"}}},
      {"a new file with one stays, its bytes as synced", [&] { make("made", "x", false, true); }, {{"made", ""}}},
      {"a rename without a folder sync is undone",
       [&] {
         make("made", "made", true, true);
         ASSERT_EQ(FileRename("made", "old"), 0);
       },
       {{"old", "old bytes"}, {"made", "made"}}},
      {"a rename with one stays",
       [&] {
         make("made", "made", true, true);
         ASSERT_EQ(FileRename("made", "old"), 0);
         ASSERT_EQ(FileSyncFolder("."), 0);
       },
       {{"old", "made"}, {"made", "-"}}},
      {"a removal without a folder sync is undone", [&] { ASSERT_EQ(FileUnlink("old"), 0); }, {{"old", "old bytes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    unlink("made");
    WriteFile("old", "old bytes");
    struct stat before;
    ASSERT_EQ(stat("old", &before), 0);
    PowerCutArm({"."});
    c.Do();
    PowerCutNow();
    PowerCutDisarm();
    for (const auto& [name, bytes] : c.After) {
      if (bytes == "-") {
        EXPECT_FALSE(FileExists(name)) << name;
      } else {
        EXPECT_EQ(ReadFile(name), bytes) << name;
      }
    }
    // The file that had the name before has it again: the same inode.
    struct stat after;
    if (c.After[0].second == "old bytes") {
      ASSERT_EQ(stat("old", &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}
