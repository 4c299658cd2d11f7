#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/system.h"
#include "harness.h"

namespace {

TEST(SystemClock, DateAndTimeTexts) {
  struct Case { int Y, Mo, D, H, Mi, S; const char* Date; const char* Time; };
  const Case cases[] = {
      {2024, 6, 15, 10, 30, 0, "06-15-2024", "10:30:00"},
      {1999, 12, 31, 23, 59, 59, "12-31-1999", "23:59:59"},
      {2000, 1, 1, 0, 0, 0, "01-01-2000", "00:00:00"},
      {2024, 2, 29, 9, 5, 7, "02-29-2024", "09:05:07"},
  };
  for (const Case& c : cases) {
    HeadlessSetClock(c.Y, c.Mo, c.D, c.H, c.Mi, c.S);
    EXPECT_EQ(DateText(), c.Date);
    EXPECT_EQ(TimeText(), c.Time);
  }
}

class RunProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const char* path = std::getenv("PATH");
    OldPath = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", OldPath.c_str(), 1);
    ProgramTest::TearDown();
  }
  // A file of the given mode at dir/name, dir made first.
  static std::string Put(const std::string& dir, const std::string& name, mode_t mode) {
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
    return path;
  }
  // What RunProgram did: "exec PATH" or "fatal MESSAGE".
  static std::string Outcome(const std::string& name) {
    try {
      RunProgram(name);
    } catch (const HeadlessExec& e) {
      return "exec " + e.Path;
    } catch (const HeadlessFatal& e) {
      return "fatal " + e.Message;
    }
    return "returned";
  }
  std::string OldPath;
};

TEST_F(RunProgramTest, TakesFirstExecutableFileOfAbsolutePathEntries) {
  // The current directory (named relatively or absolutely) and relative
  // entries hold decoys that must never run.
  Put(Dir, "Vandrel4", 0755);
  Put(Dir + "/rel", "Vandrel4", 0755);
  Put(Dir + "/plain", "Vandrel4", 0644);                   // not executable
  std::filesystem::create_directories(Dir + "/isdir/Vandrel4");  // not a file
  Put(Dir + "/good", "Vandrel4", 0755);
  Put(Dir + "/later", "Vandrel4", 0755);
  std::string path = ":.:rel:" + Dir + ":" + Dir + "/missing:" + Dir + "/plain:" + Dir +
                     "/isdir:" + Dir + "/good/:" + Dir + "/later";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(Outcome("Vandrel4"), "exec " + Dir + "/good/Vandrel4");
}

TEST_F(RunProgramTest, NotFoundStopsWithFileNotFound) {
  Put(Dir, "Vandrel4", 0755);
  Put(Dir + "/plain", "Vandrel4", 0644);
  std::string path = ".::" + Dir + "/plain";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(Outcome("Vandrel4"), "fatal File not found");
  unsetenv("PATH");
  EXPECT_EQ(Outcome("Vandrel4"), "fatal File not found");
  // A name with a directory in it is not looked for at all.
  EXPECT_EQ(Outcome("./Vandrel4"), "fatal File not found");
}

TEST_F(RunProgramTest, FindsTheProgramBesideThisExecutable) {
  std::string own = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::string name = "ParlenzaSibling" + std::to_string(getpid());
  std::string beside = Put(own, name, 0755);
  setenv("PATH", (Dir + "/nothing").c_str(), 1);
  std::string got = Outcome(name);
  // Started from its own directory, that directory is the current one,
  // which is never searched.
  std::filesystem::current_path(own);
  std::string fromOwn = Outcome(name);
  std::filesystem::current_path(Dir);
  std::filesystem::remove(beside);
  EXPECT_EQ(got, "exec " + beside);
  EXPECT_EQ(fromOwn, "fatal File not found");
}

}  // namespace
