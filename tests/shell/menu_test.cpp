/*
 * Runs start-up and the main menu against scripted keys and checks the screen, the bell count and
 * the way the menu ends. Keys are queued before the run; the first one answers the welcome screen
 * and the next ones reach the menu. When the queue runs dry the program is stopped where it waits,
 * so the screen of that moment can be examined. Handing over to another program and fatal errors
 * arrive as exceptions. Tests that start the program repeatedly close the scores file between
 * rounds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "shell/shell.h"

namespace {

using Shell = ProgramTest;

// Start-up with its welcome key, then the menu.
bool StartAndRunMenu(ProgramTest& t) {
  (void)t;
  // True means MainMenu returned by itself. False means the keys ran out while the program still
  // waited for one, which is the expected end wherever a test examines a screen.
  try {
    StartUp();
    MainMenu();
    return true;
  } catch (const HeadlessScriptEnd&) {
    return false;
  }
}

TEST_F(Shell, StartingInAnEmptyDirectoryCreatesAnEmptyFile) {
  // No key is queued yet, so start-up stops at its welcome screen and leaves it in view for the
  // checks below.
  EXPECT_FALSE(Run([] { StartUp(); }));
  EXPECT_EQ(Cells(12, 30, 21), " Welcome to Parlenza ");
  EXPECT_EQ(Cells(10, 20, 1), "╔");
  EXPECT_EQ(Cells(8, 18, 1), "█");
  EXPECT_EQ(Row(18), std::string(18, ' ') + "There are no records in the Scores.Ran file");
  EXPECT_EQ(Row(23), std::string(26, ' ') + "Press any key to continue...");
  ASSERT_TRUE(FileExists("Scores.Ran"));
  EXPECT_EQ(ReadFile("Scores.Ran").size(), 0u);

  HeadlessKey("x");
  EXPECT_FALSE(StartAndRunMenu(*this));
  EXPECT_EQ(Row(4), "║                  There are currently 0 records in the file" + std::string(19, ' ') + "║");
}

TEST_F(Shell, TheMenuShowsTheCountAndItsNineLines) {
  std::vector<GolferRecord> golfers;
  for (int i = 0; i < 12; ++i) golfers.push_back(MakeGolfer("G" + std::to_string(10 + i), "Last", "First"));
  WriteScoresFile(golfers);
  HeadlessKey(" ");
  EXPECT_FALSE(StartAndRunMenu(*this));
  EXPECT_EQ(Cells(2, 28, 25), "     P A R L E N Z A     ");
  EXPECT_EQ(Cells(4, 20, 42), "There are currently 12 records in the file");
  EXPECT_EQ(Cells(5, 15, 51), "Enter a Selection (1 - 8)  or <Letter> of selection");
  EXPECT_EQ(Cells(6, 30, 22), "Or press <Esc> to quit");
  const char* lines[] = {
      "1 - <I>nsert new Golfers into the data files ",
      "2 - <A>dd Scores to an existing record.",
      "3 - <P>rint All Records",
      "4 - <M>ake a schedule.",
      "5 - <B>rowse, print, mark, unmark a golfer's record",
      "5 - <C>hange a record, correct Scores.",
      "6 - <D>elete a marked golf record",
      "7 - <G>o back to Main Program",
      "8 - Exit Program.",
  };
  for (int i = 0; i < 9; ++i) {
    // The nine lines fill rows 9 to 17 from column 20. Each comparison takes the full length of
    // the text, so the blank that ends the first line counts too.
    EXPECT_EQ(Cells(9 + i, 20, static_cast<int>(std::string(lines[i]).size())), lines[i]) << i;
  }
  EXPECT_EQ(Cells(2, 6, 8), "06/15/24");
  EXPECT_EQ(Cells(2, 68, 8), "10:30:00");
}

TEST_F(Shell, EscAndEightEndTheMenuAtOnce) {
  for (const std::string& key : {Esc, std::string("8")}) {
    HeadlessKey(" ");
    HeadlessKey(key);
    EXPECT_TRUE(StartAndRunMenu(*this)) << key;
    CloseScoresFile();
  }
}

TEST_F(Shell, KeysThatAreNoChoiceBringTheWrongNumberMessage) {
  // Each entry is one key press, "12" included: it brings a single bell and is not read as 1 and
  // then 2. The keys run out while the message waits to be dismissed, so it is still on row 22.
  const std::string keys[] = {"E", "X", "e", Enter, " ", "9", "0", ScanKey(ScanUp), ScanKey(ScanF1), "12"};
  for (const std::string& key : keys) {
    HeadlessReset();
    CloseScoresFile();
    HeadlessKey(" ");
    HeadlessKey(key);
    EXPECT_FALSE(StartAndRunMenu(*this));
    EXPECT_EQ(HeadlessBells(), 1) << key;
    EXPECT_EQ(Cells(22, 20, 42), " Wrong Number ! Press any key to continue ") << key;
  }
  // The key that dismisses the message is not taken as a choice.
  HeadlessReset();
  CloseScoresFile();
  HeadlessKey(" ");
  HeadlessKey("X");
  // Had this 1 been taken as a choice, row 2 would show the title of the screen for adding records
  // instead of the menu's.
  HeadlessKey("1");
  EXPECT_FALSE(StartAndRunMenu(*this));
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Cells(2, 28, 25), "     P A R L E N Z A     ");
}

TEST_F(Shell, EachChoiceOpensItsScreenInEitherCase) {
  // Every character of Keys is tried in a run of its own, and those in one group lead to the same
  // title: 2, A, 5, B and C in either case all open the browse screen.
  const struct { const char* Keys; const char* Title; } cases[] = {
      {"1Ii", "A D D    R E C O R D S"},
      {"2Aa5BbCc", "B R O W S E    R E C O R D S"},
      {"3Pp", "P R I N T  E N T I R E  L I S T"},
      {"4Mm", "T E E O F F   S C H E D U L E  O P T I O N S"},
      {"6Dd", "F I L T E R   R E C O R D S"},
  };
  for (const auto& c : cases) {
    for (const char* k = c.Keys; *k; ++k) {
      HeadlessReset();
      CloseScoresFile();
      HeadlessKey(" ");
      HeadlessKey(std::string(1, *k));
      EXPECT_FALSE(StartAndRunMenu(*this));
      EXPECT_NE(Row(2).find(c.Title), std::string::npos) << *k << ": " << Row(2);
    }
  }
}

TEST_F(Shell, ChoiceSevenHandsOverToTheSiblingProgram) {
  std::filesystem::create_directory("bin");
  {
    std::ofstream script("bin/Vandrel4");
    script << "#!/bin/sh\nexit 0\n";
  }
  std::filesystem::permissions("bin/Vandrel4", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied because a later setenv may invalidate the pointer that getenv returned.
  std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (Dir + "/bin").c_str(), 1);
  for (const char* key : {"7", "G", "g"}) {
    CloseScoresFile();
    HeadlessKey(" ");
    HeadlessKey(key);
    // A hand-over shows as HeadlessExec with the path found through PATH, and the scores file must
    // already be closed by then. Reaching ADD_FAILURE means MainMenu returned instead.
    try {
      StartUp();
      MainMenu();
      ADD_FAILURE() << "the menu went on after " << key;
    } catch (const HeadlessExec& e) {
      EXPECT_EQ(e.Path, Dir + "/bin/Vandrel4");
      EXPECT_FALSE(ScoresFileIsOpen());
    }
  }
  setenv("PATH", (Dir + "/nowhere").c_str(), 1);
  CloseScoresFile();
  HeadlessKey(" ");
  HeadlessKey("7");
  try {
    StartUp();
    MainMenu();
    ADD_FAILURE() << "the menu went on";
  } catch (const HeadlessFatal& e) {
    EXPECT_EQ(e.Message, "File not found");
  }
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(Shell, EscThenEnterLeavesTheScheduleOptionsWithoutAWrongNumber) {
  // What the options screen asks: "Enter ESCAPE and then Carriage Return".
  HeadlessType(" 4");
  HeadlessKey(Esc);
  // The options screen has to take the Enter. If it reached the menu it would bring the wrong
  // number message, the 8 would only dismiss that, and the run would end for want of keys instead
  // of returning true.
  HeadlessType("\r8");
  EXPECT_TRUE(StartAndRunMenu(*this));
  EXPECT_EQ(HeadlessBells(), 0);
  EXPECT_EQ(Row(22).find("Wrong Number"), std::string::npos);
}

}  // namespace
