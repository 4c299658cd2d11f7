/*
 * Gives each test its own working directory and reset program state, then reads back screen, paper
 * and stored data for comparison. File names here are relative, so the helpers reach the test's
 * own files only between SetUp and TearDown. Records go out through the program's encoder and come
 * back through its decoder, while screen text is turned from code page 437 into UTF-8.
 */
#include "harness.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "store/history.h"

void ProgramTest::SetUp() {
  // Taken before the directory changes, since TearDown returns to it.
  OldDir = std::filesystem::current_path().string();
  char tmpl[] = "/tmp/parlenza-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  ASSERT_NE(made, nullptr);
  Dir = made;
  std::filesystem::current_path(Dir);
  unsetenv("PARLENZA_PRINTER");
  CloseScoresFile();
  HeadlessReset();
  ResetScreenModel();
  ResetProgramState();
}

void ProgramTest::TearDown() {
  CloseScoresFile();
  std::filesystem::current_path(OldDir);
  // With an error code, a failed removal does not throw out of TearDown.
  std::error_code ec;
  std::filesystem::remove_all(Dir, ec);
}

std::string ProgramTest::Row(int r) {
  std::string bytes = ScreenRowBytes(r);
  return Cp437ToUtf8(TrimRight(bytes));
}

std::string ProgramTest::Cells(int r, int c, int n) {
  std::string bytes = ScreenRowBytes(r);
  // Cut while one byte is still one column; after conversion a glyph can take several bytes.
  // Columns count from 1, so c = 0 would wrap and make substr throw.
  return Cp437ToUtf8(bytes.substr(c - 1, n));
}

void ProgramTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ProgramTest::ReadFile(const std::string& name) {
  // A file that cannot be opened reads as an empty string; FileExists tells the two apart.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ProgramTest::FileExists(const std::string& name) {
  return std::filesystem::exists(name);
}

std::vector<std::string> ProgramTest::PrinterLines() {
  std::string all = ReadFile("Printer.txt");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) {
      // Text after the last CR LF still counts as a line: "a\r\nb" gives a and b, "a\r\n" only a.
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

GolferRecord MakeGolfer(const std::string& key, const std::string& last,
                        const std::string& first, const std::vector<FixtureScore>& scores,
                        float handicap, char mark, const std::string& startDate) {
  GolferRecord r{};
  SetField(r.KeyName, key);
  SetField(r.StartDate, startDate);
  SetField(r.LastName, last);
  SetField(r.FirstName, first);
  SetTotalScores(r, static_cast<int>(scores.size()));
  r.Handicap = handicap;
  r.Mark = mark;
  for (std::size_t k = 0; k < scores.size() && k < SlotCount; ++k) {
    // Slots are filled from index 1, so the newest score lands in Slot[1]. Scores beyond SlotCount
    // are not stored, though the total set above counts them.
    r.Slot[k + 1] = {scores[k].Date, scores[k].Score, scores[k].Rating, scores[k].Slope};
  }
  return r;
}

void WriteScoresFile(const std::vector<GolferRecord>& records) {
  std::string bytes;
  unsigned char buf[RecordSize];
  for (const GolferRecord& r : records) {
    EncodeRecord(r, buf);
    bytes.append(reinterpret_cast<const char*>(buf), RecordSize);
  }
  ProgramTest::WriteFile("Scores.Ran", bytes);
}

std::vector<GolferRecord> ReadScoresFile() {
  std::string bytes = ProgramTest::ReadFile("Scores.Ran");
  std::vector<GolferRecord> out;
  for (std::size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize) {
    GolferRecord r{};
    DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at), r);
    out.push_back(r);
  }
  return out;
}

std::string At(const std::vector<std::pair<int, std::string>>& items) {
  std::string line;
  for (const auto& [column, text] : items) {
    // Texts may touch: "AB" at 1 and "C" at 3 give "ABC". With "C" at 2 the check fails, and the
    // resize cuts the "B".
    EXPECT_LE(line.size(), static_cast<std::size_t>(column - 1)) << text;
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

std::vector<std::string> HistoryQuery(const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // Read-only opening makes a missing database an error instead of creating an empty one.
  EXPECT_EQ(sqlite3_open_v2(HistoryFileName, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c > 0) row += '|';
      const unsigned char* text = sqlite3_column_text(stmt, c);
      row += text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : "-";
    }
    rows.push_back(row);
  }
  // The statement must go first, as sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}
