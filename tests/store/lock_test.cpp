// One copy per records file: the lock on "Scores.Ran", whatever path or link
// a second copy reaches it by, and its release.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "harness.h"
#include "store/purge.h"
#include "store/storefile.h"

namespace {

class LockTest : public ProgramTest {
 protected:
  std::string Refusal;   // why a claim of this process was refused
  // ClaimScoresFile in a child process started in folder: its answer ("" when
  // it got the file). The child holds nothing of this process's files.
  static std::string ClaimElsewhere(const std::string& folder) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      // Its own description of the file, as another program would have:
      // closing the inherited descriptor leaves the parent's lock alone.
      CloseScoresFile();
      std::string answer = "no folder";
      if (chdir(folder.c_str()) == 0 && ClaimScoresFile(answer)) answer.clear();
      ssize_t put = write(fds[1], answer.data(), answer.size());
      _exit(put == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return answer;
  }

  static bool Refused(const std::string& answer) {
    static const std::regex text(
        "Scores\\.Ran is in use by another copy of Parlenza \\(process ([0-9]+), since "
        "[0-9]{2}:[0-9]{2}:[0-9]{2}\\)\\. End that copy first, then start this one again\\.");
    std::smatch m;
    return std::regex_match(answer, m, text) && m[1] == std::to_string(getpid());
  }
};

}  // namespace

TEST_F(LockTest, ASecondCopyIsRefusedByEveryPathToTheFile) {
  WriteScoresFile({MakeGolfer("JONES", "JONES", "MARY")});
  const std::string before = ReadFile("Scores.Ran");
  ASSERT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  // Other ways to the same file: the folder through a link, the file through
  // a symbolic link and through a hard link, each from another folder.
  std::filesystem::create_directory_symlink(Dir, Dir + "-link");
  std::filesystem::create_directories("sym");
  std::filesystem::create_directories("hard");
  ASSERT_EQ(symlink((Dir + "/Scores.Ran").c_str(), "sym/Scores.Ran"), 0);
  ASSERT_EQ(link("Scores.Ran", "hard/Scores.Ran"), 0);
  for (const std::string& folder : {Dir, Dir + "-link", Dir + "/sym", Dir + "/hard"}) {
    SCOPED_TRACE(folder);
    std::string answer = ClaimElsewhere(folder);
    EXPECT_TRUE(Refused(answer)) << answer;
  }
  std::filesystem::remove(Dir + "-link");
  EXPECT_EQ(ReadFile("Scores.Ran"), before);
  // This copy still has it, and lets go when it closes the file.
  GolferRecord r{};
  ReadRecord(1, r);
  EXPECT_EQ(FieldTrimmed(r.KeyName), "JONES");
  CloseScoresFile();
  EXPECT_EQ(ClaimElsewhere(Dir), "");
  EXPECT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
}

TEST_F(LockTest, TheLockMovesWithTheFileThatReplacesIt) {
  WriteScoresFile({MakeGolfer("JONES", "JONES", "MARY")});
  ASSERT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  struct stat old;
  ASSERT_EQ(stat("Scores.Ran", &old), 0);
  std::string failure;
  const std::string records = ReadFile("Scores.Ran");
  ASSERT_TRUE(ReplaceScoresFile({records, records}, failure)) << failure;
  EXPECT_EQ(failure, "");
  struct stat now;
  ASSERT_EQ(stat("Scores.Ran", &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(ScoresFileRecordCount(), 2);   // the new file is the one held
  std::string answer = ClaimElsewhere(Dir);
  EXPECT_TRUE(Refused(answer)) << answer;
  EXPECT_FALSE(FileExists("GolfFILT.DAT"));
}

TEST_F(LockTest, AFileReplacedBehindTheLockIsLeftForTheOneAtTheName) {
  // A copy that locked a file the moment after a purge renamed another over
  // it must not keep it: the held file is checked against the name.
  WriteFile("Scores.Ran", "");
  ASSERT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  WriteFile("other", std::string(301, 'x'));
  ASSERT_EQ(rename("other", "Scores.Ran"), 0);
  EXPECT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  EXPECT_EQ(ScoresFileRecordCount(), 1);
  { std::string answer = ClaimElsewhere(Dir); EXPECT_TRUE(Refused(answer)) << answer; }
}

TEST_F(LockTest, ADanglingLinkGetsItsTargetCreated) {
  std::filesystem::create_directories("shared");
  ASSERT_EQ(symlink("shared/club.dat", "Scores.Ran"), 0);
  ASSERT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  EXPECT_TRUE(FileExists("shared/club.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink("Scores.Ran"));
  { std::string answer = ClaimElsewhere(Dir); EXPECT_TRUE(Refused(answer)) << answer; }
}

TEST_F(LockTest, StoreFilesAreKnownThroughAnyLink) {
  WriteFile("DELETED.seq", "");
  WriteFile("Printer.txt", "");
  ASSERT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  ASSERT_EQ(symlink("Scores.Ran", "alias"), 0);
  ASSERT_EQ(link("DELETED.seq", "deleted-too"), 0);
  const struct { const char* Name; bool Store; } cases[] = {
      {"alias", true}, {"Scores.Ran", true}, {"deleted-too", true}, {"Printer.txt", false},
  };
  for (const auto& c : cases) {
    struct stat st;
    ASSERT_EQ(stat(c.Name, &st), 0);
    EXPECT_EQ(IsStoreFile(st.st_dev, st.st_ino), c.Store) << c.Name;
  }
}

// Another file renamed over Scores.Ran between its open and its lock: the
// claim must not keep the file it opened, which no name leads to any more.
TEST_F(LockTest, AFileReplacedBetweenTheOpenAndTheLockIsLeft) {
  WriteFile("Scores.Ran", "");
  WriteFile("other", std::string(301, 'x'));
  ResetFileSteps();
  FileSteps.Before = [](int, const FileStepRecord& step) {
    if (step == FileStepRecord{FileStepKind::Lock, "Scores.Ran"} && FileExists("other")) {
      ASSERT_EQ(rename("other", "Scores.Ran"), 0);
    }
  };
  EXPECT_TRUE(ClaimScoresFile(Refusal)) << Refusal;
  ResetFileSteps();
  EXPECT_FALSE(FileExists("other"));
  EXPECT_EQ(ScoresFileRecordCount(), 1);   // the file at the name is the one held
  std::string answer = ClaimElsewhere(Dir);
  EXPECT_TRUE(Refused(answer)) << answer;
}
