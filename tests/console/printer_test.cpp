// The printer line rules (tab, next zone, fit) and the job destinations.
#include <fcntl.h>
#include <termios.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/printer.h"
#include "harness.h"

namespace {

// Ends the job as the screen does, without the screen: looks again until it
// is over. False when it is still busy after the time given.
bool JobOver(int ms = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!PrinterJobFinish()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
// Why the job failed, "" while it has not.
std::string JobFailure() {
  std::string failure;
  PrinterJobDelivered(&failure);
  return failure;
}
bool EndedFine() { return JobOver() && PrinterJobDelivered(); }

// One printer operation of a scripted case.
struct Op {
  char Kind;          // T text, W whole, R real, F fixed, B tab, E end line
  std::string Text;   // T
  // One double carries a whole number, a real or a tab column; Apply casts it back to the
  // parameter type of the call.
  double Value;       // W R F B
  // Tab and end-line operations have no ending of their own, so Apply ignores this field for them.
  Ending End;
};
// These short builders keep the layout tables readable. Their ending defaults to Continue, unlike
// LPrintText itself, which ends the line when no ending is given.
Op T(const std::string& s, Ending e = Ending::Continue) { return {'T', s, 0, e}; }
Op W(int v, Ending e = Ending::Continue) { return {'W', "", double(v), e}; }
Op R(double v, Ending e = Ending::Continue) { return {'R', "", v, e}; }
Op F(double v, Ending e = Ending::Continue) { return {'F', "", v, e}; }
Op B(int col) { return {'B', "", double(col), Ending::Continue}; }
Op E() { return {'E', "", 0, Ending::Continue}; }
const Ending Z = Ending::NextZone;
const Ending L = Ending::EndLine;

// Replays the script in order on the printer line that is currently open. It neither begins nor
// finishes a job, so the caller does both, as PrintJob shows.
void Apply(const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    switch (op.Kind) {
      case 'T': LPrintText(op.Text, op.End); break;
      case 'W': LPrintWhole(static_cast<int16_t>(op.Value), op.End); break;
      case 'R': LPrintReal(static_cast<float>(op.Value), op.End); break;
      case 'F': LPrintFixed(static_cast<float>(op.Value), op.End); break;
      case 'B': LPrintTab(static_cast<int>(op.Value)); break;
      case 'E': LPrintEndLine(); break;
    }
  }
}

// The count must not be negative, since the cast would turn it into a huge size.
std::string Rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// Ops is one whole job, and Lines is what PrinterLines must give for it, without line ends.
struct LayoutCase {
  const char* Name;
  std::vector<Op> Ops;
  std::vector<std::string> Lines;
};

class PrinterTest : public ProgramTest {
 protected:
  std::vector<std::string> PrintJob(const std::vector<Op>& ops) {
    PrinterJobBegin();
    Apply(ops);
    EXPECT_TRUE(EndedFine()) << JobFailure();
    return PrinterLines();
  }
  void CheckLayout(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
      std::remove("Printer.txt");
      EXPECT_EQ(PrintJob(c.Ops), c.Lines) << c.Name;
    }
  }
};

// Columns count from 1, so a tab to 7 on an empty line gives six blanks. A head that is already
// past the column cannot go back: after "abcd" it stands at 5, and a tab to 4 starts a new line
// with three blanks. In the last case the head stands at 7 and a rule 77 wide would end in column
// 83, so the six blanks are left as a line of their own.
TEST_F(PrinterTest, TabRule) {
  CheckLayout({
      {"blanks up to the column", {B(7), T("abc", L)}, {"      abc"}},
      {"column 0 counts as 1", {B(0), T("x", L)}, {"x"}},
      {"negative counts as 1", {B(-5), T("x", L)}, {"x"}},
      {"head on the column: nothing added", {T("abc"), B(4), T("x", L)}, {"abcx"}},
      {"head one past: new line", {T("abcd"), B(4), T("x", L)}, {"abcd", "   x"}},
      {"well past: new line, then blanks", {T("abcdef"), B(3), T("x", L)}, {"abcdef", "  x"}},
      {"last column", {B(80), T("x", L)}, {Rep(79, ' ') + "x"}},
      {"beyond the line counts as 80", {B(95), T("x", L)}, {Rep(79, ' ') + "x"}},
      {"on a full line", {T(Rep(80, 'a')), B(5), T("x", L)}, {Rep(80, 'a'), "    x"}},
      {"blank line of a tab before a rule that does not fit",
       {B(7), T(Rep(77, '='), L)}, {"      ", Rep(77, '=')}},
  });
}

TEST_F(PrinterTest, NextZoneRule) {
  // One character and 13 blanks fill a zone of 14 columns.
  const std::string gap13 = Rep(13, ' ');
  // The head moves to the next zone start strictly behind it. After 14 characters it stands at 15,
  // itself a zone start, and goes on to 29, which leaves 14 blanks. From 57 on there is no further
  // zone, so the line ends instead.
  CheckLayout({
      {"zones 1 15 29 43 57, then the line ends",
       {T("a", Z), T("b", Z), T("c", Z), T("d", Z), T("e", Z), T("f", L)},
       {"a" + gap13 + "b" + gap13 + "c" + gap13 + "d" + gap13 + "e", "f"}},
      {"from column 1 to 15", {T("", Z), T("x", L)}, {Rep(14, ' ') + "x"}},
      {"13 wide: next at 15", {T(Rep(13, 'a'), Z), T("x", L)}, {Rep(13, 'a') + " x"}},
      {"head at a zone start moves on", {T(Rep(14, 'a'), Z), T("x", L)}, {Rep(14, 'a') + Rep(14, ' ') + "x"}},
      {"head at 57 ends the line", {T(Rep(56, 'a'), Z), T("x", L)}, {Rep(56, 'a'), "x"}},
      {"head at 56 goes to 57", {T(Rep(55, 'a'), Z), T("x", L)}, {Rep(55, 'a') + " x"}},
      {"numbers keep their blanks", {W(20, Z), F(5, L)}, {" 20" + Rep(11, ' ') + " 5.0"}},
      {"on a full line", {T(Rep(80, 'a'), Z), T("x", L)}, {Rep(80, 'a'), "x"}},
  });
}

// An item is kept whole if a line can hold it: " 123 " takes five columns with its blanks, so it
// fits after 75 characters but not after 76. Only an item wider than 80 is split, and it starts on
// a fresh line first: 170 characters after "x" give lines of 80, 80 and 10. Ending a line that is
// exactly full must not add an empty one.
TEST_F(PrinterTest, FitRule) {
  CheckLayout({
      {"a number that just fits", {T(Rep(75, 'a')), W(123, L)}, {Rep(75, 'a') + " 123 "}},
      {"a number one column short", {T(Rep(76, 'a')), W(123, L)}, {Rep(76, 'a'), " 123 "}},
      {"a real", {T(Rep(70, 'a')), R(71.5, L)}, {Rep(70, 'a') + " 71.5 "}},
      {"a real that does not fit", {T(Rep(75, 'a')), R(71.5, L)}, {Rep(75, 'a'), " 71.5 "}},
      {"the one-decimal form", {T(Rep(77, 'a')), F(12.34, L)}, {Rep(77, 'a'), "12.3"}},
      {"a full line ended gives one line", {T(Rep(80, 'a'), L)}, {Rep(80, 'a')}},
      {"a full line continued", {T(Rep(80, 'a')), T("y", L)}, {Rep(80, 'a'), "y"}},
      {"too long for any line: runs across", {T(Rep(85, 'b'), L)}, {Rep(80, 'b'), "bbbbb"}},
      {"two whole lines, no empty third", {T(Rep(160, 'b'), L)}, {Rep(80, 'b'), Rep(80, 'b')}},
      {"too long after something: new line first",
       {T("x"), T(Rep(170, 'b'), L)}, {"x", Rep(80, 'b'), Rep(80, 'b'), Rep(10, 'b')}},
      {"empty lines", {E(), E(), T("z", L)}, {"", "", "z"}},
      {"an empty text fits anywhere", {T(Rep(80, 'a')), T("", L)}, {Rep(80, 'a')}},
  });
}

// Both items leave the line open, so the line end has to come from finishing the job.
TEST_F(PrinterTest, JobEndFinishesAnOpenLine) {
  EXPECT_EQ(PrintJob({T("abc"), W(5)}), (std::vector<std::string>{"abc 5 "}));
}

TEST_F(PrinterTest, LineCountAndMeasuring) {
  PrinterJobBegin();
  LPrintText("one");
  LPrintText("abc", Ending::Continue);
  // The open "abc" is not counted until its line ends.
  EXPECT_EQ(PrinterJobLines(), 1);

  // Measuring lays text out and counts the lines without sending them. The first text moves the
  // head to 29, where 60 more characters would reach column 88, so two lines are counted. The open
  // line and the job's own count must come out untouched.
  PrinterMeasureBegin();
  LPrintText(Rep(20, 'm'), Z);
  LPrintText(Rep(60, 'm'), L);   // does not fit after column 29: a second line
  EXPECT_EQ(PrinterMeasureEnd(), 2);
  // The value is the number of columns filled so far, so it is 3 after "abc" although the next
  // character goes to column 4.
  EXPECT_EQ(PrinterColumn(), 3);
  EXPECT_EQ(PrinterJobLines(), 1);

  // This completes the open line as "abcdef", the second of the job; the 100 characters then make
  // lines three and four.
  LPrintText("def");
  LPrintText(Rep(100, 'w'));
  EXPECT_EQ(PrinterJobLines(), 4);
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(PrinterLines(), (std::vector<std::string>{"one", "abcdef", Rep(80, 'w'), Rep(20, 'w')}));

  PrinterJobBegin();
  EXPECT_EQ(PrinterJobLines(), 0);
  EXPECT_TRUE(PrinterJobFinish());
}

// A stand-in printer command: writes its arguments, then what it read.
void WriteRecorder(const std::string& path, const std::string& body) {
  ProgramTest::WriteFile(path, "#!/bin/sh\n" + body);
  // The command is started directly, so the script needs its execute bit.
  chmod(path.c_str(), 0755);
}

TEST_F(PrinterTest, DefaultFileIsAppendedWithCrLfAndUtf8) {
  WriteFile("Printer.txt", "earlier\r\n");
  PrinterJobBegin();
  // The bytes are character codes that must arrive as UTF-8, for example 0x82 as U+00E9. Even 0x1B
  // has to come out as an arrow and not as a control byte. The literal is split before the 5
  // because a hex escape would otherwise take that digit in.
  LPrintText("\xC9\xCD\xBB caf\x82 \x9C" "5 \x1B");
  EXPECT_TRUE(EndedFine());
  PrinterJobBegin();
  LPrintText("second job");
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(ReadFile("Printer.txt"),
            "earlier\r\n"
            "\u2554\u2550\u2557 caf\u00e9 \u00a35 \u2190\r\n"
            "second job\r\n");
}

TEST_F(PrinterTest, NothingIsOpenedForAJobWithoutLines) {
  PrinterJobBegin();
  EXPECT_TRUE(EndedFine());
  // Opening the default file for appending would create it, so its absence shows that neither the
  // begin nor the finish opened it.
  EXPECT_FALSE(FileExists("Printer.txt"));
}

TEST_F(PrinterTest, PathInTheVariable) {
  mkdir("out", 0755);
  // A plain path replaces the default file; the check at the end makes sure the job does not go to
  // both.
  setenv("PARLENZA_PRINTER", "out/sheets.prn", 1);
  PrinterJobBegin();
  LPrintText("to the file");
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(ReadFile("out/sheets.prn"), "to the file\r\n");
  EXPECT_FALSE(FileExists("Printer.txt"));
}

TEST_F(PrinterTest, PipeRunsTheCommandOncePerJobWithoutAShell) {
  WriteRecorder(Dir + "/recorder", "echo \"args:$*\" >> \"$1\"\ncat >> \"$1\"\necho end >> \"$1\"\n");
  setenv("PARLENZA_PRINTER", ("|" + Dir + "/recorder   " + Dir + "/got.txt  $HOME;x").c_str(), 1);
  for (const char* text : {"job one", "job two"}) {
    PrinterJobBegin();
    LPrintText(text, Ending::Continue);
    LPrintText("\xB0", Ending::EndLine);
    // The command's output is complete once the job has ended.
    EXPECT_TRUE(EndedFine()) << JobFailure();
  }
  std::string args = "args:" + Dir + "/got.txt $HOME;x\n";
  EXPECT_EQ(ReadFile("got.txt"), args + "job one\u2591\r\nend\n" + args + "job two\u2591\r\nend\n");
  EXPECT_FALSE(FileExists("Printer.txt"));
}

TEST_F(PrinterTest, FailingDestinations) {
  WriteRecorder(Dir + "/refuse", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
  WriteRecorder(Dir + "/quit3", "exit 3\n");
  struct Case {
    std::string Setting;
    int Lines;            // lines sent before the job ends
    bool FailsAtFirstLine;  // a command may or may not have quit by then: not checked
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"/nonexistent-dir/out.txt", 1, true, "Cannot open /nonexistent-dir/out.txt: No such file or directory"},
      {Dir, 1, true, "Cannot open " + Dir + ": Is a directory"},
      {"/dev/full", 1, true, "Cannot write to /dev/full: No space left on device"},
      {"|", 1, true, "The printer command in PARLENZA_PRINTER is empty"},
      {"|no-such-printer-command-x", 1, true,
       "Cannot start no-such-printer-command-x: No such file or directory"},
      {"|false", 1, false, "false failed with exit status 1"},
      {"|" + Dir + "/refuse", 1, false,
       Dir + "/refuse failed with exit status 1: lp: The printer or class does not exist."},
      // Exits at once, without reading: the writes meet a closed pipe, which
      // must not end the program, and the exit status is the better reason.
      {"|" + Dir + "/quit3", 3000, false, Dir + "/quit3 failed with exit status 3"},
      {"|true", 3000, false, "Cannot write to true: Broken pipe"},
  };
  for (const Case& c : cases) {
    setenv("PARLENZA_PRINTER", c.Setting.c_str(), 1);
    PrinterJobBegin();
    for (int i = 0; i < c.Lines; ++i) {
      LPrintText(Rep(79, 'x'));
      if (i == 0 && c.FailsAtFirstLine) {
        EXPECT_TRUE(!PrinterJobDelivered()) << c.Setting;
      }
    }
    EXPECT_TRUE(JobOver()) << c.Setting;
    EXPECT_TRUE(!PrinterJobDelivered()) << c.Setting;
    EXPECT_EQ(JobFailure(), c.Reason) << c.Setting;
  }

  // The next job starts clean.
  unsetenv("PARLENZA_PRINTER");
  PrinterJobBegin();
  EXPECT_FALSE(!PrinterJobDelivered());
  EXPECT_EQ(JobFailure(), "");
  LPrintText("fine again");
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(PrinterLines(), (std::vector<std::string>{"fine again"}));
}

TEST_F(PrinterTest, AJobLeftOpenIsClosedByTheNextOne) {
  // No job was begun for this text.
  LPrintText("half", Ending::Continue);   // a routine that stopped mid-line
  PrinterJobBegin();
  LPrintText("new");
  EXPECT_TRUE(EndedFine());
  // The half line is dropped, neither printed on its own nor joined to the first line of the new
  // job.
  EXPECT_EQ(PrinterLines(), (std::vector<std::string>{"new"}));
}

// Lines of a job as the destination gets them.
std::string Sent(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  return all;
}

// Everything readable on a non-blocking descriptor now.
std::string Drain(int fd) {
  // Reading stops at the first call that yields nothing, whether the data is used up for now, the
  // writer is gone or the read failed. On a blocking descriptor the last call could wait forever.
  std::string got;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  return got;
}

TEST_F(PrinterTest, TheStoresFilesAreRefusedThroughAnyPath) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John")});
  OpenScoresFile();
  WriteFile("DELETED.seq", "\"SMITH\"\r\n");
  ASSERT_EQ(symlink("Scores.Ran", "link.prn"), 0);
  ASSERT_EQ(link("Scores.Ran", "hard.prn"), 0);
  mkdir("sub", 0755);
  ASSERT_EQ(symlink("../DELETED.seq", "sub/deleted.prn"), 0);
  const std::string scores = ReadFile("Scores.Ran");
  for (const std::string& path : {std::string("Scores.Ran"), std::string("./Scores.Ran"),
                                  Dir + "/Scores.Ran", std::string("link.prn"),
                                  std::string("hard.prn"), std::string("sub/../DELETED.seq"),
                                  std::string("sub/deleted.prn")}) {
    setenv("PARLENZA_PRINTER", path.c_str(), 1);
    PrinterJobBegin();
    LPrintText("report text");
    EXPECT_TRUE(!PrinterJobDelivered()) << path;
    EXPECT_TRUE(JobOver()) << path;
    EXPECT_EQ(JobFailure(), "Cannot print to " + path + ": it is one of Parlenza's data files");
  }
  EXPECT_EQ(ReadFile("Scores.Ran"), scores);
  EXPECT_EQ(ReadFile("DELETED.seq"), "\"SMITH\"\r\n");

  // Not there yet: the open would make them, under a name the purge relies on.
  for (const std::string& path : {std::string("GolfFILT.DAT"), std::string("sub/../DELETED.pnd")}) {
    setenv("PARLENZA_PRINTER", path.c_str(), 1);
    PrinterJobBegin();
    LPrintText("report text");
    EXPECT_TRUE(JobOver()) << path;
    EXPECT_EQ(JobFailure(), "Cannot print to " + path + ": it is one of Parlenza's data files");
    EXPECT_FALSE(FileExists(path)) << path;
  }
}

TEST_F(PrinterTest, FifosAndCharacterDevices) {
  ASSERT_EQ(mkfifo("sheets.fifo", 0600), 0);
  // Nobody reads: refused at once rather than waited for.
  setenv("PARLENZA_PRINTER", "sheets.fifo", 1);
  PrinterJobBegin();
  LPrintText("lost");
  EXPECT_TRUE(JobOver());
  EXPECT_EQ(JobFailure(), "Cannot open sheets.fifo: the FIFO has no reader");

  int reader = open("sheets.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterJobBegin();
  LPrintText("to the reader");
  EXPECT_TRUE(EndedFine()) << JobFailure();
  EXPECT_EQ(Drain(reader), "to the reader\r\n");
  // A reader that goes mid-job fails the job; it must not end the program.
  PrinterJobBegin();
  LPrintText("first");
  close(reader);
  LPrintText("second");
  EXPECT_TRUE(JobOver());
  EXPECT_EQ(JobFailure(), "Cannot write to sheets.fifo: Broken pipe");

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  // Held open with the line discipline raw, so the bytes arrive as sent.
  int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  struct termios raw;
  tcgetattr(held, &raw);
  cfmakeraw(&raw);
  tcsetattr(held, TCSANOW, &raw);
  for (const std::string& device : {std::string("/dev/null"), slave}) {
    setenv("PARLENZA_PRINTER", device.c_str(), 1);
    PrinterJobBegin();
    LPrintText("to the device");
    EXPECT_TRUE(EndedFine()) << device << ": " << JobFailure();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Drain(master), "to the device\r\n");
  close(held);
  close(master);
}

// A reader that does not keep up: the lines are kept, nothing waits, and the
// job ends once the reader has taken everything, or when it is abandoned.
TEST_F(PrinterTest, ABusyDestinationKeepsWhatItCannotTakeYet) {
  ASSERT_EQ(mkfifo("slow.fifo", 0600), 0);
  int reader = open("slow.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  setenv("PARLENZA_PRINTER", "slow.fifo", 1);
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(std::to_string(i) + Rep(75, 'x'));

  PrinterJobBegin();
  for (const std::string& line : lines) LPrintText(line);
  EXPECT_FALSE(PrinterJobFinish());
  EXPECT_FALSE(PrinterJobFinish());
  std::string got;
  while (!PrinterJobFinish()) got += Drain(reader);
  got += Drain(reader);
  EXPECT_FALSE(!PrinterJobDelivered()) << JobFailure();
  EXPECT_EQ(got, Sent(lines));

  PrinterJobBegin();
  for (const std::string& line : lines) LPrintText(line);
  EXPECT_FALSE(PrinterJobFinish());
  EXPECT_EQ(PrinterDestinationName(), "slow.fifo");
  PrinterAbandonJob();
  EXPECT_TRUE(PrinterJobFinish());
  EXPECT_EQ(JobFailure(), "Print job to slow.fifo abandoned");
  close(reader);
}

// A stand-in printer command that never ends; it notes its process id.
std::string NeverEnding(const std::string& dir, const std::string& name, bool ignoresTerm) {
  // An ignored signal stays ignored across exec, so the sleep is deaf to SIGTERM as well. The exec
  // also keeps the process id, so the one noted belongs to the sleep itself.
  WriteRecorder(dir + "/" + name, std::string(ignoresTerm ? "trap '' TERM\n" : "") +
                                      "echo $$ > " + dir + "/" + name + ".pid\nexec sleep 1000\n");
  return dir + "/" + name;
}

// Waits up to about five seconds for the script to write its id. The newline at the end tells a
// complete number from one still being written. It gives -1 when none appears, which callers must
// check, because kill takes negative ids as process groups.
pid_t NotedPid(const std::string& command) {
  for (int i = 0; i < 1000; ++i) {
    std::string text = ProgramTest::ReadFile(command + ".pid");
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Signal 0 sends nothing and only asks whether the process exists. An ended process that has not
// been waited for still exists, so this also shows that the program has collected it.
bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST_F(PrinterTest, ACommandThatNeverEndsIsWaitedForUntilAbandoned) {
  for (bool ignoresTerm : {false, true}) {
    std::string command = NeverEnding(Dir, ignoresTerm ? "deaf" : "sleeper", ignoresTerm);
    setenv("PARLENZA_PRINTER", ("|" + command).c_str(), 1);
    PrinterJobBegin();
    // Far more than the pipe holds, into a command that reads nothing.
    for (int i = 0; i < 3000; ++i) LPrintText(Rep(79, 'x'));
    pid_t pid = NotedPid(command);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(JobOver(100)) << command;
    EXPECT_EQ(PrinterDestinationName(), command);

    PrinterAbandonJob();
    // Deaf to SIGTERM, it is still there until the SIGKILL two seconds on.
    if (ignoresTerm) {
      EXPECT_FALSE(PrinterJobFinish());
    }
    EXPECT_TRUE(JobOver()) << command;
    EXPECT_EQ(JobFailure(), "Print job to " + command + " abandoned");
    EXPECT_TRUE(Gone(pid)) << command;
  }
}

TEST_F(PrinterTest, ACommandLeftRunningIsEndedOnTheWayOut) {
  std::string command = NeverEnding(Dir, "sleeper", true);
  setenv("PARLENZA_PRINTER", ("|" + command).c_str(), 1);
  PrinterJobBegin();
  LPrintText("line");
  pid_t pid = NotedPid(command);
  ASSERT_GT(pid, 0);
  EndPrinterCommand();
  EXPECT_TRUE(JobOver(2000));
  EXPECT_EQ(JobFailure(), command + " was ended by signal 9");
  EXPECT_TRUE(Gone(pid));
}

// A command named without a "/" is looked for in the absolute PATH entries
// only: one planted in the data folder is never run, however PATH names it.
TEST_F(PrinterTest, ACommandIsFoundOnlyInAbsolutePathEntries) {
  // Builtins and full paths only: PATH is the thing under test.
  WriteRecorder(Dir + "/parlenza-lp", ": > " + Dir + "/planted-ran\nexec /bin/cat > /dev/null\n");
  mkdir("bin", 0755);
  WriteRecorder(Dir + "/bin/parlenza-lp", "exec /bin/cat > " + Dir + "/got.txt\n");
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath != nullptr ? oldPath : "";
  const std::string notFound = "Cannot start parlenza-lp: No such file or directory";
  struct Case {
    std::string Path;
    std::string Failure;   // "" when bin/parlenza-lp gets the job
  };
  const std::vector<Case> cases = {
      {"", notFound},
      {":", notFound},
      {".", notFound},
      {Dir, notFound},               // the data folder by its absolute name
      {"bin", notFound},             // relative
      {":" + Dir + "/bin", ""},      // the empty entry comes first and is skipped
      {".:" + Dir + "/bin", ""},
  };
  setenv("PARLENZA_PRINTER", "|parlenza-lp", 1);
  for (const Case& c : cases) {
    std::remove("got.txt");
    setenv("PATH", c.Path.c_str(), 1);
    PrinterJobBegin();
    LPrintText("sheet");
    bool over = JobOver();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(over) << c.Path;
    EXPECT_EQ(JobFailure(), c.Failure) << c.Path;
    EXPECT_EQ(ReadFile("got.txt"), c.Failure.empty() ? "sheet\r\n" : "") << c.Path;
  }
  EXPECT_FALSE(FileExists("planted-ran"));
}

}  // namespace
