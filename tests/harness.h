#pragma once
// In-process test fixture: a fresh temporary directory as the current
// directory, the headless platform reset, the program state at its start
// values. Keys are scripted with HeadlessKey/HeadlessType; when the script
// runs out the routine under test ends (Run returns false).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/forms.h"
#include "console/headless.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shell/state.h"
#include "store/keyindex.h"
#include "store/record.h"

class ProgramTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Runs a routine; true when it returned by itself, false when the script
  // ran out first.
  template <class F> bool Run(F&& routine) {
    try {
      routine();
      return true;
    } catch (const HeadlessScriptEnd&) {
      return false;
    }
  }

  // Screen row r (1..25) as UTF-8 with trailing blanks removed.
  static std::string Row(int r);
  // Columns c.. of row r, n characters (UTF-8).
  static std::string Cells(int r, int c, int n);

  // Files in the test directory.
  static void WriteFile(const std::string& name, const std::string& bytes);
  static std::string ReadFile(const std::string& name);
  static bool FileExists(const std::string& name);
  // Lines of "Printer.txt", split at carriage return + line feed.
  static std::vector<std::string> PrinterLines();

  std::string Dir;
 private:
  std::string OldDir;
};

// The rows of a query on History.db, columns joined by '|', NULL as "-".
std::vector<std::string> HistoryQuery(const std::string& sql);

// A golfer for fixture files. Scores are given newest first, each as
// {date, score, course rating, slope rating}.
struct FixtureScore { int16_t Date; int16_t Score; float Rating; float Slope; };
GolferRecord MakeGolfer(const std::string& key, const std::string& last,
                        const std::string& first, const std::vector<FixtureScore>& scores = {},
                        float handicap = 0.0f, char mark = ' ', const std::string& startDate = "01-01-24");
// A printer line built by placing texts at columns (from 1); a text that
// would overlap the one before fails the test.
std::string At(const std::vector<std::pair<int, std::string>>& items);

// Writes the records as "Scores.Ran" in the current directory.
void WriteScoresFile(const std::vector<GolferRecord>& records);
// Reads "Scores.Ran" back as records (whole records only).
std::vector<GolferRecord> ReadScoresFile();
