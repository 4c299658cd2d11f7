// The printer line rules (tab, next zone, fit) and the job destinations.
#include <fcntl.h>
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
bool EndedFine() { return JobOver() && !PrinterFailed(); }

// One printer operation of a scripted case.
struct Op {
  char Kind;          // T text, W whole, R real, F fixed, B tab, E end line
  std::string Text;   // T
  double Value;       // W R F B
  Ending End;
};
Op T(const std::string& s, Ending e = Ending::Continue) { return {'T', s, 0, e}; }
Op W(int v, Ending e = Ending::Continue) { return {'W', "", double(v), e}; }
Op R(double v, Ending e = Ending::Continue) { return {'R', "", v, e}; }
Op F(double v, Ending e = Ending::Continue) { return {'F', "", v, e}; }
Op B(int col) { return {'B', "", double(col), Ending::Continue}; }
Op E() { return {'E', "", 0, Ending::Continue}; }
const Ending Z = Ending::NextZone;
const Ending L = Ending::EndLine;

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

std::string Rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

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
    EXPECT_TRUE(EndedFine()) << PrinterFailure();
    return PrinterLines();
  }
  void CheckLayout(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
      std::remove("Printer.txt");
      EXPECT_EQ(PrintJob(c.Ops), c.Lines) << c.Name;
    }
  }
};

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
  const std::string gap13 = Rep(13, ' ');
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

TEST_F(PrinterTest, JobEndFinishesAnOpenLine) {
  EXPECT_EQ(PrintJob({T("abc"), W(5)}), (std::vector<std::string>{"abc 5 "}));
}

TEST_F(PrinterTest, LineCountAndMeasuring) {
  PrinterJobBegin();
  LPrintText("one");
  LPrintText("abc", Ending::Continue);
  EXPECT_EQ(PrinterJobLines(), 1);

  PrinterMeasureBegin();
  LPrintText(Rep(20, 'm'), Z);
  LPrintText(Rep(60, 'm'), L);   // does not fit after column 29: a second line
  EXPECT_EQ(PrinterMeasureEnd(), 2);
  EXPECT_EQ(PrinterColumn(), 3);
  EXPECT_EQ(PrinterJobLines(), 1);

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
  chmod(path.c_str(), 0755);
}

TEST_F(PrinterTest, DefaultFileIsAppendedWithCrLfAndUtf8) {
  WriteFile("Printer.txt", "earlier\r\n");
  PrinterJobBegin();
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
  EXPECT_FALSE(FileExists("Printer.txt"));
}

TEST_F(PrinterTest, PathInTheVariable) {
  mkdir("out", 0755);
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
    EXPECT_TRUE(EndedFine()) << PrinterFailure();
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
        EXPECT_TRUE(PrinterFailed()) << c.Setting;
      }
    }
    EXPECT_TRUE(JobOver()) << c.Setting;
    EXPECT_TRUE(PrinterFailed()) << c.Setting;
    EXPECT_EQ(PrinterFailure(), c.Reason) << c.Setting;
  }

  // The next job starts clean.
  unsetenv("PARLENZA_PRINTER");
  PrinterJobBegin();
  EXPECT_FALSE(PrinterFailed());
  EXPECT_EQ(PrinterFailure(), "");
  LPrintText("fine again");
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(PrinterLines(), (std::vector<std::string>{"fine again"}));
}

TEST_F(PrinterTest, AJobLeftOpenIsClosedByTheNextOne) {
  LPrintText("half", Ending::Continue);   // a routine that stopped mid-line
  PrinterJobBegin();
  LPrintText("new");
  EXPECT_TRUE(EndedFine());
  EXPECT_EQ(PrinterLines(), (std::vector<std::string>{"new"}));
}

}  // namespace
