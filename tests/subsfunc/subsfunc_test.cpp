/*
 * Runs the screen helpers, the key waits and the end of a print job on a headless screen and reads
 * the cells back. Keys and clock pauses are scripted first; then Run calls the helper and gives
 * true if it returned, false if the script ended while it still waited. Tests use the false case
 * to look at a message that is still on screen. Screen, KeyPressed and the headless counters carry
 * over from step to step, so the order within a test matters. The print tests name a real FIFO or
 * command in PARLENZA_PRINTER before the job begins.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "console/printer.h"
#include "harness.h"
#include "subsfunc/subsfunc.h"

namespace {

using Helpers = ProgramTest;

TEST_F(Helpers, CenterTextPutsTheExtraBlankOnTheRight) {
  // The column is (80 - length) / 2 + 1, rounded down: 35 characters leave 45 blanks, 22 on the
  // left and 23 on the right, so the text starts in column 23.
  const struct { int Length; int Column; } cases[] = {{26, 28}, {35, 23}, {42, 20}, {80, 1}, {1, 40}};
  for (const auto& c : cases) {
    // Without this the x's of the 80-character case would still be in column 1 when the
    // one-character case looks for its own.
    ClearScreen();
    CenterText(5, std::string(static_cast<std::size_t>(c.Length), 'x'));
    std::string row = ScreenRowBytes(5);
    EXPECT_EQ(row.find('x'), static_cast<std::size_t>(c.Column - 1)) << c.Length;
    EXPECT_EQ(Screen.CursorRow, 6);
    EXPECT_EQ(Screen.CursorCol, 1);
  }
  ClearScreen();
  CenterText(22, " Wrong Number ! Press any key to continue ");
  EXPECT_EQ(Cells(22, 20, 42), " Wrong Number ! Press any key to continue ");
}

TEST_F(Helpers, CenterTextOfALongTextStartsAtColumnOneAndIsCut) {
  // 90 characters are ten too many for the row. The last ten are lost, and row 23 shows that they
  // do not wrap.
  CenterText(22, std::string(70, 'a') + std::string(20, 'b'));
  EXPECT_EQ(Row(22), std::string(70, 'a') + std::string(10, 'b'));
  EXPECT_EQ(Row(23), "");
}

TEST_F(Helpers, TheScreenFrame) {
  DrawScreenFrame();
  // The corners stand in columns 1 and 80, and the tees in 16 and 65 meet the bars that divide the
  // title row. The run is built cell by cell because each of these characters takes several bytes
  // in UTF-8.
  EXPECT_EQ(Row(1), "╔" + [] { std::string s; for (int c = 2; c <= 79; ++c) s += (c == 16 || c == 65) ? "╦" : "═"; return s; }() + "╗");
  std::string row2 = Row(2);
  EXPECT_EQ(Cells(2, 1, 1), "║");
  EXPECT_EQ(Cells(2, 16, 1), "║");
  EXPECT_EQ(Cells(2, 65, 1), "║");
  EXPECT_EQ(Cells(2, 80, 1), "║");
  EXPECT_EQ(Cells(2, 2, 14), std::string(14, ' '));
  EXPECT_EQ(Row(3), "╠" + [] { std::string s; for (int c = 2; c <= 79; ++c) s += (c == 16 || c == 65) ? "╩" : "═"; return s; }() + "╣");
  for (int r = 4; r <= 19; ++r) {
    EXPECT_EQ(Cells(r, 1, 1), "║") << r;
    EXPECT_EQ(Cells(r, 80, 1), "║") << r;
    EXPECT_EQ(Cells(r, 2, 78), std::string(78, ' ')) << r;
  }
  std::string bottom = "╚";
  for (int c = 2; c <= 79; ++c) bottom += "═";
  EXPECT_EQ(Row(20), bottom + "╝");
}

TEST_F(Helpers, ClearWorkAreaKeepsTheFrameTheTitleBarAndRow20) {
  // Every row is filled first, so a cell that the calls below leave alone still shows its mark.
  for (int r = 1; r <= 25; ++r) {
    Locate(r, 1);
    PrintText(std::string(80, '#'), Ending::Continue);
  }
  DrawScreenFrame();
  std::string before1 = Row(1), before2 = Row(2), before3 = Row(3), before20 = Row(20);
  ClearWorkArea();
  EXPECT_EQ(Row(1), before1);
  EXPECT_EQ(Row(2), before2);
  EXPECT_EQ(Row(3), before3);
  EXPECT_EQ(Row(20), before20);
  for (int r = 4; r <= 19; ++r) EXPECT_EQ(Row(r), "║" + std::string(78, ' ') + "║") << r;
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(Row(r), "") << r;
  // Row 24 lies just below the cleared rows 21 to 23 and must keep its marks.
  EXPECT_EQ(Row(24), std::string(80, '#'));
}

TEST_F(Helpers, TheWelcomeBannerHasTwoRings) {
  DrawBannerBox(10, 20, 14, 61);
  EXPECT_EQ(Cells(10, 20, 1), "╔");
  EXPECT_EQ(Cells(14, 61, 1), "╝");
  EXPECT_EQ(Cells(12, 20, 1), "║");
  EXPECT_EQ(Cells(12, 21, 40), std::string(40, ' '));
  std::string shade;
  for (int c = 19; c <= 62; ++c) shade += "░";
  // The shaded ring lies one cell outside the box, in columns 19 to 62, and the solid ring two
  // cells outside, in 18 and 63. That puts 17 blanks before the first solid cell.
  EXPECT_EQ(Row(9), std::string(17, ' ') + "█" + shade + "█");
  EXPECT_EQ(Row(15), std::string(17, ' ') + "█" + shade + "█");
  std::string top;
  for (int c = 18; c <= 63; ++c) top += "█";
  EXPECT_EQ(Row(8), std::string(17, ' ') + top);
  EXPECT_EQ(Row(16), std::string(17, ' ') + top);
  EXPECT_EQ(Cells(12, 18, 2), "█░");
  EXPECT_EQ(Cells(12, 62, 2), "░█");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(17), "");
}

TEST_F(Helpers, DrawSingleBoxAndDoubleBox) {
  DrawSingleBox(7, 25, 9, 55);
  // Both columns given belong to the box: 25 to 55 is 31 cells, two corners and 29 between them.
  EXPECT_EQ(Cells(7, 25, 31), "┌" + [] { std::string s; for (int i = 0; i < 29; ++i) s += "─"; return s; }() + "┐");
  EXPECT_EQ(Cells(8, 25, 31), "│" + std::string(29, ' ') + "│");
  EXPECT_EQ(Cells(9, 25, 1), "└");
  EXPECT_EQ(Cells(9, 55, 1), "┘");
  EXPECT_EQ(Screen.CursorRow, 10);  // every piece ends its line

  // A box of 3 by 3 cells, with a single blank cell inside.
  DrawDoubleBox(2, 2, 4, 4);
  EXPECT_EQ(Cells(2, 2, 3), "╔═╗");
  EXPECT_EQ(Cells(3, 2, 3), "║ ║");
  EXPECT_EQ(Cells(4, 2, 3), "╚═╝");
  EXPECT_EQ(Screen.CursorRow, 4);  // the bottom run leaves the cursor behind it
  EXPECT_EQ(Screen.CursorCol, 4);
}

TEST_F(Helpers, ShowMessageBoxesTheTextAndBlanksItsRowsAfterTheKey) {
  const std::string text = "That Key Name was not Found";  // 27 characters
  // With no key scripted the message is still waiting when the script ends.
  EXPECT_FALSE(Run([&] { ShowMessage(text); }));
  EXPECT_EQ(HeadlessTones(), 1);
  EXPECT_EQ(Cells(22, 27, 27), text);
  EXPECT_EQ(Cells(22, 10, 1), "│");
  EXPECT_EQ(Cells(22, 71, 1), "│");
  EXPECT_EQ(Cells(21, 10, 1), "┌");
  EXPECT_EQ(Cells(23, 27, 27), " Press any key to continue ");
  // The 27-character prompt is laid over the bottom border from column 27, so the line still shows
  // in column 26.
  EXPECT_EQ(Cells(23, 26, 1), "─");

  HeadlessKey("x");
  ASSERT_TRUE(Run([&] { ShowMessage(text); }));
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(Row(r), "") << r;
}

TEST_F(Helpers, ShowNumberRangeMessageBlanksTheAnswerOnRow8) {
  Locate(8, 7);
  // Stands in for the question and the rejected answer, which the message must wipe from row 8
  // once its key comes.
  PrintText("How many Scores to Enter?: 25", Ending::Continue);
  HeadlessKey(" ");
  ASSERT_TRUE(Run([] { ShowNumberRangeMessage(); }));
  EXPECT_EQ(HeadlessBells(), 1);
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Row(22), "");

  // A second call, now without a key, keeps the message up so that its wording can be compared.
  EXPECT_FALSE(Run([] { ShowNumberRangeMessage(); }));
  EXPECT_EQ(Cells(22, 20, 42), " You must enter a number between 1 and 20 ");
  EXPECT_EQ(Cells(23, 20, 42), "        Press any key to continue         ");
}

TEST_F(Helpers, WaitKeyWithClockShowsTheDateAndTimeAndUpperCasesTheKey) {
  HeadlessSetClock(2024, 6, 15, 9, 5, 7);
  HeadlessKey("q");
  ASSERT_TRUE(Run([] { WaitKeyWithClock(); }));
  EXPECT_EQ(KeyPressed, "Q");
  EXPECT_EQ(Cells(2, 6, 8), "06/15/24");
  EXPECT_EQ(Cells(2, 68, 8), "09:05:07");
  EXPECT_FALSE(Screen.CursorVisible);

  HeadlessKey(ScanKey(ScanPgDn));
  ASSERT_TRUE(Run([] { WaitKeyWithClock(); }));
  EXPECT_EQ(KeyPressed, PgDn);
  // Extended keys whose scan code is a small letter (Alt-1 is NUL 120, x)
  // come through whole.
  for (int scan : {120, 121, 122, 113, ScanUnnamed}) {
    // 120, 121, 122 and 113 are the codes of x, y, z and q. Upper-casing the second byte of the
    // key would turn 120 into 88, a different key.
    HeadlessKey(ScanKey(scan));
    ASSERT_TRUE(Run([] { WaitKeyWithClock(); }));
    EXPECT_EQ(KeyPressed, ScanKey(scan)) << scan;
  }
  // Puts a known key into KeyPressed, so the check after WaitAnyKey can tell that z was not stored
  // there.
  HeadlessKey(ScanKey(ScanPgDn));
  ASSERT_TRUE(Run([] { WaitKeyWithClock(); }));

  // WaitAnyKey throws its key away.
  HeadlessKey("z");
  ASSERT_TRUE(Run([] { WaitAnyKey(); }));
  EXPECT_EQ(KeyPressed, PgDn);
}

TEST_F(Helpers, TheClockMovesOnWhileNoKeyIsPressed) {
  HeadlessSetClock(2024, 12, 31, 23, 59, 59);
  // One second on from the last of the year changes every part of the date and time, so a date
  // drawn only once would show.
  HeadlessPause(1);
  EXPECT_FALSE(Run([] { WaitKeyWithClock(); }));
  EXPECT_EQ(Cells(2, 6, 8), "01/01/25");
  EXPECT_EQ(Cells(2, 68, 8), "00:00:00");
  EXPECT_EQ(KeyPressed, "");
}

// A job far larger than a FIFO holds, to a reader that never reads.
void StartStuckJob() {
  setenv("PARLENZA_PRINTER", "slow.fifo", 1);
  PrinterJobBegin();
  // 1000 lines of 79 characters are 79,000 bytes before line ends, more than the 65,536 that a
  // Linux FIFO holds by default.
  for (int i = 0; i < 1000; ++i) LPrintText(std::string(79, 'x'));
}

TEST_F(Helpers, FinishPrintJobSaysWhatItWaitsForWhileTheClockRuns) {
  ASSERT_EQ(mkfifo("slow.fifo", 0600), 0);
  // Opened without blocking, as no writer is there yet. It has to stay open until the end of the
  // test: with no reader left, the job would fail instead of getting stuck.
  int reader = open("slow.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  DrawScreenFrame();
  StartStuckJob();
  for (int i = 0; i < 3; ++i) HeadlessPause(1);
  EXPECT_FALSE(Run(FinishPrintJob));   // still waiting when the script ends
  EXPECT_EQ(Row(22), "        Waiting for slow.fifo to finish. Press <Esc> to abandon the job.");
  EXPECT_EQ(Cells(2, 68, 8), "10:30:03");
  EXPECT_FALSE(Screen.CursorVisible);

  // The same job is still unfinished, so the second call takes up the wait and Esc ends it.
  HeadlessKey(Esc);
  EXPECT_FALSE(Run(FinishPrintJob));   // the reason waits for its key
  EXPECT_EQ(Cells(22, 25, 32), "Print job to slow.fifo abandoned");
  EXPECT_EQ(HeadlessTones(), 1);
  close(reader);
}

TEST_F(Helpers, FinishPrintJobPutsTheScreenBackAfterTheWait) {
  // The sleep keeps the command running after the sheet is sent, so that FinishPrintJob has
  // something to wait for.
  WriteFile("slow-lp", "#!/bin/sh\nsleep 0.3\nexec /bin/cat > " + Dir + "/got.txt\n");
  chmod("slow-lp", 0755);
  setenv("PARLENZA_PRINTER", ("|" + Dir + "/slow-lp").c_str(), 1);
  DrawScreenFrame();
  // Row 22 is where the waiting message goes, so this text must be saved and put back.
  CenterText(22, "Press <Esc> to quit printing");
  Locate(10, 7);
  const std::string before = HeadlessScreen();
  PrinterJobBegin();
  LPrintText("the sheet");
  HeadlessSleepWhenIdle(10000);
  int shows = HeadlessShows();
  EXPECT_TRUE(Run(FinishPrintJob));
  // One showing could happen without a wait; more than one means the screen was shown again while
  // the job ran.
  EXPECT_GT(HeadlessShows(), shows + 1);   // it did wait
  EXPECT_EQ(HeadlessScreen(), before);
  EXPECT_EQ(Screen.CursorRow, 10);
  EXPECT_EQ(Screen.CursorCol, 7);
  EXPECT_TRUE(Screen.CursorVisible);
  EXPECT_EQ(HeadlessTones(), 0);
  EXPECT_EQ(ReadFile("got.txt"), "the sheet\r\n");
}

TEST_F(Helpers, EscAtFinishPrintJobEndsACommandThatNeverEnds) {
  // The shell writes its process number and then exec turns that same process into sleep, so the
  // number in the file is that of the command to be ended.
  WriteFile("sleeper", "#!/bin/sh\necho $$ > " + Dir + "/pid\nexec sleep 1000\n");
  chmod("sleeper", 0755);
  setenv("PARLENZA_PRINTER", ("|" + Dir + "/sleeper").c_str(), 1);
  PrinterJobBegin();
  LPrintText("the sheet");
  std::string pid;
  // Tries for up to 1000 * 5 ms, about 5 seconds. Waiting for the newline keeps a half-written
  // number from being used.
  for (int i = 0; i < 1000 && (pid.empty() || pid.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pid = ReadFile("pid");
  }
  ASSERT_FALSE(pid.empty());
  HeadlessPause(1);
  HeadlessPause(1);
  HeadlessKey(Esc);
  HeadlessSleepWhenIdle(10000);
  EXPECT_FALSE(Run(FinishPrintJob));   // the reason waits for its key
  // Searched for rather than read at a fixed column, because the length of Dir shifts the centred
  // text.
  EXPECT_NE(Row(22).find("Print job to " + Dir + "/sleeper abandoned"), std::string::npos) << Row(22);
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still counts as existing, so ESRCH shows that it was both ended and collected.
  EXPECT_TRUE(kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH);
}

}  // namespace
