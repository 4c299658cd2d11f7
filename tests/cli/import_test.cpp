#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/csv.h"
#include "files/files.h"
#include "cli/importcsv.h"
#include "harness.h"
#include "run_command.h"
#include "store/history.h"
#include "store/storefile.h"

namespace {

// Comparing bit patterns makes a check exact: 0.0 and -0.0 differ here, though == calls them
// equal.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Six golfer columns and two slots of four make 14, so a complete row needs 13 commas. Messages
// number the columns from 1 in this order: date_1 is 7, slope_2 is 14.
const char* const ShortHeader = "key_name,start_date,last_name,first_name,total_scores,mark,"
                                "date_1,score_1,rating_1,slope_1,date_2,score_2,rating_2,slope_2\r\n";

class ImportTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", {{1201, 85, 71.5f, 125.0f}}),
                     MakeGolfer("ADAMS", "Adams", "Ann")});
    Stored = ReadFile("Scores.Ran");
  }
  // Bytes of Scores.Ran at the start of the test. Comparing the whole file catches a changed field
  // as well as an added record.
  std::string Stored;
};

// Each check once: the message names the file, the line, the column and the
// reason; the status is 1 and the records file is as it was.
TEST_F(ImportTest, EachProblemNamesLineAndColumnAndNothingIsWritten) {
  struct Case { const char* Name; std::string Csv; std::string Message; };
  const std::string h = ShortHeader;
  const Case cases[] = {
      {"empty key name", h + "JONES,,,,,,,,,,,,,\r\n  ,,,,,,,,,,,,,\r\n", "parlenza: in.csv:3: key_name (column 1): empty"},
      {"key name too long", h + "ABCDEFGHIJKLMNOPQRSTU,,,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: key_name (column 1): longer than 20 characters"},
      {"key name stored already, in any case", h + "smith,,,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: key_name (column 1): SMITH is already in Scores.Ran"},
      {"key name twice in the file", h + "JONES,,,,,,,,,,,,,\r\nBROWN,,,,,,,,,,,,,\r\nJones,,,,,,,,,,,,,\r\n",
       "parlenza: in.csv:4: key_name (column 1): JONES is also on line 2"},
      {"key name with a control character", h + "JO\u263aNES,,,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: key_name (column 1): holds a control character, which cannot be typed to find the golfer"},
      {"start date too long", h + "JONES,2024-12-23,,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: start_date (column 2): longer than 8 characters"},
      {"last name too long", h + "JONES,,Featherstonehaugh,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: last_name (column 3): longer than 15 characters"},
      {"first name too long", h + "JONES,,,Maximiliana,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: first_name (column 4): longer than 10 characters"},
      {"not in code page 437", h + "JONES,,,\u20ac,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: first_name (column 4): holds U+20AC, which is not in code page 437"},
      {"not UTF-8", h + "JONES,,Jon\xe9s,,,,,,,,,,,\r\n",
       "parlenza: nothing imported: in.csv is not UTF-8 text (byte 0xE9 on line 2), as spreadsheets on Windows "
       "save it: read it with --encoding windows-1252 (or iso-8859-1)"},
      {"a line break in a quoted name", h + "JONES,,\"Jo\r\nnes\",,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: last_name (column 3): holds a line break, which a record cannot hold"},
      {"total_scores not whole", h + "JONES,,,,2.5,,,,,,,,,\r\n",
       "parlenza: in.csv:2: total_scores (column 5): \"2.5\" is not a whole number from 0 to 999"},
      {"total_scores above 999", h + "JONES,,,,1000,,,,,,,,,\r\n",
       "parlenza: in.csv:2: total_scores (column 5): \"1000\" is not a whole number from 0 to 999"},
      {"total_scores negative", h + "JONES,,,,-1,,,,,,,,,\r\n",
       "parlenza: in.csv:2: total_scores (column 5): \"-1\" is not a whole number from 0 to 999"},
      {"mark neither * nor empty", h + "JONES,,,,,x,,,,,,,,\r\n",
       "parlenza: in.csv:2: mark (column 6): \"x\" is not * or empty"},
      {"date not whole", h + "JONES,,,,,,12.5,,,,,,,\r\n", "parlenza: in.csv:2: date_1 (column 7): \"12.5\" is not a whole number"},
      {"score beyond 16 bits", h + "JONES,,,,,,,32768,,,,,,\r\n",
       "parlenza: in.csv:2: score_1 (column 8): 32768 is outside the range -32768 to 32767"},
      {"rating beyond single", h + "JONES,,,,,,,,1e39,,,,,\r\n",
       "parlenza: in.csv:2: rating_1 (column 9): 1e39 is outside the single-precision range"},
      {"slope not a number", h + "JONES,,,,,,,,,,,,,slope\r\n",
       "parlenza: in.csv:2: slope_2 (column 14): \"slope\" is not a number"},
      {"a short row", h + "JONES,,,\r\n", "parlenza: in.csv:2: total_scores (column 5): the row has 4 fields, the header 14"},
      {"a long row", h + "JONES,,,,,,,,,,,,,,\r\n", "parlenza: in.csv:2: the row has 15 fields, the header 14"},
      {"a malformed field", h + "JONES,,Jo\"nes,,,,,,,,,,,\r\n",
       "parlenza: in.csv:2: last_name (column 3): a quote in a field that is not in quotes"},
      {"an unknown column", "key_name,handicap_index\r\nJONES,3\r\n",
       "parlenza: in.csv:1: handicap_index (column 2): not a column name of the export"},
      {"a column twice", "key_name,score_1,score_1\r\nJONES,1,2\r\n",
       "parlenza: in.csv:1: score_1 (column 3): also column 2"},
      {"no key_name column", "last_name\r\nJones\r\n", "parlenza: in.csv:1: the header has no key_name column"},
      {"an empty file", "", "parlenza: in.csv:1: no header row (the file is empty)"},
  };
  for (const Case& c : cases) {
    WriteFile("in.csv", c.Csv);
    const CommandResult result = RunCommandLine({"import", "in.csv"});
    EXPECT_EQ(result.Status, 1) << c.Name;
    EXPECT_NE(result.Err.find(c.Message + "\n"), std::string::npos) << c.Name << "\n" << result.Err;
    EXPECT_NE(result.Err.find("parlenza: nothing imported:"), std::string::npos) << c.Name;
    EXPECT_EQ(result.Out, "") << c.Name;
    EXPECT_EQ(ReadFile("Scores.Ran"), Stored) << c.Name;
    CloseScoresFile();
  }
}

TEST_F(ImportTest, EveryProblemOfTheFileIsShownInLineOrder) {
  WriteFile("in.csv", std::string(ShortHeader) + "JONES,,,,,,x,,,,,,,\r\nBROWN,,,,,,,,,,,,,\r\nSMITH,,,,,*,,,,,,,,\r\n"
                                                   "KING,,,,,?,,,,,,,,\r\n");
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err,
            "parlenza: in.csv:2: date_1 (column 7): \"x\" is not a whole number\n"
            "parlenza: in.csv:4: key_name (column 1): SMITH is already in Scores.Ran\n"
            "parlenza: in.csv:5: mark (column 6): \"?\" is not * or empty\n"
            "parlenza: nothing imported: 3 problems in in.csv\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);
}

// A file large enough to be read in pieces: problems and duplicates are
// found across them, with their own line numbers, and a clean one is added
// whole and in order.
TEST_F(ImportTest, ALargeFileIsCheckedAcrossItsPieces) {
  std::string csv = ShortHeader;
  const std::string slots = ",1201,85,71.5,125,1130,90,70.3,0";
  std::string clean = csv;
  for (int i = 0; i < 32000; ++i) {
    const std::string row = "G" + std::to_string(i) + ",01-12-24,\"Smith, Jr\",Annabelle,,";
    clean += row + slots + "\r\n";
    if (i == 5) csv += "DUP,,,,,,,,,,,,,\r\n";
    else if (i == 31990) csv += "DUP,,,,,,,,,,,,,\r\n";
    else if (i == 20000) csv += "G20000,,,,,,x" + std::string(7, ',') + "\r\n";
    else csv += row + slots + "\r\n";
  }
  ASSERT_GT(csv.size(), std::size_t{2} << 20);
  WriteFile("in.csv", csv);
  CommandResult result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err,
            "parlenza: in.csv:20002: date_1 (column 7): \"x\" is not a whole number\n"
            "parlenza: in.csv:31992: key_name (column 1): DUP is also on line 7\n"
            "parlenza: nothing imported: 2 problems in in.csv\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);

  // Malformed rows: the lines of the problems after them are still right,
  // also where a stray quote early on puts a name in quotes over two lines
  // at the place where the file is cut.
  std::string strayBoth = clean;
  strayBoth.insert(strayBoth.find("\r\nG30000,") + 2, "BAD\"ROW,,,,,,,,,,,,,\r\n\"open,,\r\n");
  std::string strayAndTwoLines = clean;
  strayAndTwoLines.insert(strayAndTwoLines.find("\r\nG5,") + 2, "BAD\"ROW,,,,,,,,,,,,,\r\n");
  strayAndTwoLines.replace(strayAndTwoLines.find("\"Smith, Jr\"", strayAndTwoLines.find("\r\nG16500,")), 11,
                           "\"Two\r\nLines\"");
  const std::pair<std::string, std::string> malformed[] = {
      {strayBoth,
       "parlenza: in.csv:30002: key_name (column 1): a quote in a field that is not in quotes\n"
       "parlenza: in.csv:30003: key_name (column 1): text after the closing quote\n"},
      {strayAndTwoLines,
       "parlenza: in.csv:7: key_name (column 1): a quote in a field that is not in quotes\n"
       "parlenza: in.csv:16503: last_name (column 3): holds a line break, which a record cannot hold\n"},
  };
  for (const auto& [text, messages] : malformed) {
    WriteFile("in.csv", text);
    result = RunCommandLine({"import", "in.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, messages + "parlenza: nothing imported: 2 problems in in.csv\n");
  }

  WriteFile("in.csv", clean);
  result = RunCommandLine({"import", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const std::vector<GolferRecord> records = ReadScoresFile();
  ASSERT_EQ(records.size(), 32002u);
  for (int i = 0; i < 32000; i += 997) {
    EXPECT_EQ(FieldTrimmed(records[static_cast<std::size_t>(i) + 2].KeyName), "G" + std::to_string(i));
  }
  EXPECT_EQ(FieldText(records.back().LastName), "Smith, Jr      ");
}

TEST_F(ImportTest, DryRunChecksAndWritesNothing) {
  WriteFile("in.csv", std::string(ShortHeader) + "JONES,,,,,,,,,,,,,\r\nBROWN,,,,,,,,,,,,,\r\n");
  CommandResult result = RunCommandLine({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "2 golfers would be added to Scores.Ran (dry run: nothing written).\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);

  // The short form -n does the same, and an option may follow the file name.
  result = RunCommandLine({"import", "in.csv", "-n"});
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);

  // A dry run in a folder without the file leaves it without.
  std::remove("Scores.Ran");
  // Without a records file there are no stored names to clash with; that is no error, and the
  // check must not create the file.
  result = RunCommandLine({"import", "--dry-run", "in.csv"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_FALSE(FileExists("Scores.Ran"));
}

// The golfers go after the stored ones (stray bytes dropped), with the
// handicap the screens would compute and the count as given.
TEST_F(ImportTest, AppendsWithTheScreensHandicapAndTheGivenCount) {
  // These five bytes do not make a record. Had they been kept, the added records would start five
  // bytes late and read back shifted.
  WriteFile("Scores.Ran", Stored + "stray");
  // The columns in an order of their own; slots 3 to 20 absent.
  std::string csv = "\xEF\xBB\xBFslope_1,score_1,rating_1,date_1,key_name,last_name,first_name,mark,total_scores";
  for (int k = 2; k <= 5; ++k) {
    const std::string n = std::to_string(k);
    csv += ",date_" + n + ",score_" + n + ",rating_" + n + ",slope_" + n;
  }
  // The header opens with a UTF-8 byte order mark, which must not become part of the name slope_1.
  // Lines end in a bare line feed here, not in CR LF.
  csv += "\n";
  // The handicap's worked example: (92, 71.5, 125), (88, 70.2, 118),
  // (95, 72.0, 130), (90, 71.5, 125), (85, 69.8, 113) gives 14.591997.
  csv += "125,92,71.5,1,walker,Walker,Wendy,*,,2,88,70.2,118,3,95,72,130,4,90,71.5,125,5,85,69.8,113\n";
  // An empty line is passed over: it adds no golfer and is not reported as a short row.
  csv += "\n";
  csv += "125, 92 ,71.5,1,KING,King,Karl,, 35 ,2,88,70.2,118,3,95,72,130,4,90,71.5,125,5,85,69.8,113\n";
  // The 6 commas written out and 18 more make 25 fields, leaving the mark, the count and slots 2
  // to 5 empty.
  csv += "113,80,72,7,BLAKE,Blake,Bo" + std::string(18, ',') + "\n";
  WriteFile("in.csv", csv);
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Added 3 golfers to Scores.Ran.\n");
  EXPECT_EQ(result.Err, "");

  const std::vector<GolferRecord> records = ReadScoresFile();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(ReadFile("Scores.Ran").substr(0, Stored.size()), Stored);
  const GolferRecord& walker = records[2];
  EXPECT_EQ(FieldText(walker.KeyName), "WALKER              ");
  EXPECT_EQ(FieldText(walker.LastName), "Walker         ");
  EXPECT_EQ(FieldText(walker.StartDate), "        ");
  EXPECT_EQ(walker.Mark, '*');
  // An empty total_scores is counted from the filled slots, here 5, and stored as a blank, the
  // digits and padding to three characters.
  EXPECT_EQ(FieldText(walker.TotalScores), " 5 ");
  EXPECT_EQ(Bits(walker.Handicap), 0x416978D2u);
  // Slots go by their column number: Slot[2] is score_2, and Slot[6], which has no columns in this
  // file, is zero.
  EXPECT_EQ(walker.Slot[2].Score, 88);
  EXPECT_EQ(Bits(walker.Slot[2].CourseRating), Bits(70.2f));
  EXPECT_EQ(walker.Slot[6].Score, 0);
  EXPECT_EQ(Bits(walker.Slot[6].SlopeRating), 0u);

  const GolferRecord& king = records[3];
  EXPECT_EQ(king.Mark, ' ');
  EXPECT_EQ(FieldText(king.TotalScores), " 35");
  // As on the screens, a count past 20 reads all twenty slots: fifteen empty
  // ones give differentials of 0, and the lowest ten are all 0.
  EXPECT_EQ(Bits(king.Handicap), 0u);

  // One score, 80 at 72/113, is counted but still gives a handicap of 0.
  const GolferRecord& blake = records[4];
  EXPECT_EQ(FieldText(blake.TotalScores), " 1 ");
  EXPECT_EQ(Bits(blake.Handicap), 0u);
}

// The ends of the 16-bit range are whole numbers a slot holds: taken as
// they are.
TEST_F(ImportTest, TheEndsOfTheSixteenBitRangeAreTaken) {
  WriteFile("in.csv", std::string(ShortHeader) + "LOW,,,,2,,-32768,-32768,70,113,32767,32767,70,113\r\n");
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const GolferRecord low = ReadScoresFile()[2];
  EXPECT_EQ(low.Slot[1].ScoreDate, -32768);
  EXPECT_EQ(low.Slot[1].Score, -32768);
  EXPECT_EQ(low.Slot[2].ScoreDate, 32767);
  EXPECT_EQ(low.Slot[2].Score, 32767);
}

// A bad field is shown escaped and cut: no byte of it can end the report
// early (a zero byte did), make a line of megabytes or reach the terminal as
// a control; every line of the report is a message of the command.
TEST_F(ImportTest, ABadFieldIsShownEscapedAndCut) {
  struct Case { const char* Name; std::string Field; std::string Shown; };
  const Case cases[] = {
      {"a zero byte", std::string("1\0" "2", 3), "1\\x002"},
      {"control bytes", "7\x1b[2J\x07", "7\\x1B[2J\\x07"},
      {"a C1 control as UTF-8", "9\xc2\x9b", "9\\u009B"},
      {"UTF-8 text kept", "n\xc3\xa9uf", "n\xc3\xa9uf"},
      {"a backslash", "1\\2", "1\\\\2"},
      {"a long field", std::string(4000, 'z'), std::string(40, 'z') + "..."},
      {"a long field of escapes", std::string(100, '\x01'), [] {
         std::string shown;
         for (int i = 0; i < 40; ++i) shown += "\\x01";
         return shown + "...";
       }()},
  };
  for (const Case& c : cases) {
    WriteFile("in.csv", "key_name,score_1\nA," + c.Field + "\nB,x\n");
    const CommandResult result = RunCommandLine({"import", "in.csv"});
    EXPECT_EQ(result.Status, 1) << c.Name;
    EXPECT_EQ(result.Err, "parlenza: in.csv:2: score_1 (column 2): \"" + c.Shown + "\" is not a whole number\n"
                          "parlenza: in.csv:3: score_1 (column 2): \"x\" is not a whole number\n"
                          "parlenza: nothing imported: 2 problems in in.csv\n") << c.Name;
  }
  // The header's names, the mark and the count are shown the same way.
  WriteFile("in.csv", std::string("key_name,mark,total_scores,co\x01l\n") + "A,\x02,\x03,\n");
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Err, "parlenza: in.csv:1: co\\x01l (column 4): not a column name of the export\n"
                        "parlenza: nothing imported: 1 problem in in.csv\n");
  WriteFile("in.csv", "key_name,mark,total_scores\nA,\x02,\x03\n");
  EXPECT_EQ(RunCommandLine({"import", "in.csv"}).Err,
            "parlenza: in.csv:2: mark (column 2): \"\\x02\" is not * or empty\n"
            "parlenza: in.csv:2: total_scores (column 3): \"\\x03\" is not a whole number from 0 to 999\n"
            "parlenza: nothing imported: 2 problems in in.csv\n");
}

// However wrong a file is, what it costs stays bounded: a file larger than
// any club's is refused unread, a row longer than 4 KiB is a problem of its
// own whose fields are not taken apart, and past the first thousand
// problems the rest are only counted.
TEST_F(ImportTest, WhatAWrongFileCostsIsBounded) {
  WriteFile("huge.csv", "");
  ASSERT_EQ(truncate("huge.csv", off_t{1} << 30), 0);
  CommandResult result = RunCommandLine({"import", "huge.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: nothing imported: huge.csv is larger than 67106816 bytes, more than 32767 "
                        "golfers can fill (2048 bytes each, the longest row of the export is about 1100)\n");

  const std::string h = ShortHeader;
  const std::string longPlain = "LONG," + std::string(CsvRowMost, ',') + "\r\n";
  const std::string longQuoted = "LONG,\"" + std::string(CsvRowMost, 'q') + "\r\nx\",,,,,,,,,,,,\r\n";
  const std::string longDoubled = "LONG,\"" + std::string(CsvRowMost, '"') + "\",,,,,,,,,,,,\r\n";
  for (const std::string& row : {longPlain, longQuoted, longDoubled}) {
    WriteFile("in.csv", h + row + "JONES,,,,,,x,,,,,,,\r\n");
    result = RunCommandLine({"import", "in.csv"});
    EXPECT_EQ(result.Status, 1);
    const int next = row == longQuoted ? 4 : 3;
    EXPECT_EQ(result.Err, "parlenza: in.csv:2: the row is longer than 4096 bytes\n"
                          "parlenza: in.csv:" + std::to_string(next) +
                          ": date_1 (column 7): \"x\" is not a whole number\n"
                          "parlenza: nothing imported: 2 problems in in.csv\n");
  }

  std::string many = h;
  for (int i = 0; i < 3000; ++i) many += "G" + std::to_string(i) + ",,,,,,x,,,,,,,\r\n";
  WriteFile("in.csv", many);
  result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Status, 1);
  std::size_t lines = 0;
  for (char c : result.Err) lines += c == '\n';
  EXPECT_EQ(lines, 1001u);
  EXPECT_NE(result.Err.find("parlenza: in.csv:1001: date_1"), std::string::npos);
  EXPECT_EQ(result.Err.find("in.csv:1002:"), std::string::npos);
  EXPECT_EQ(result.Err.substr(result.Err.rfind("parlenza: ")),
            "parlenza: nothing imported: 3000 problems in in.csv (the first 1000 found are shown)\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);
}

// The limit of 32,767 golfers, the two stored ones counted, stops the
// reading at the first golfer too many: the rows after it are not read (a
// problem there is not found), and nothing is written. One golfer fewer is
// a file that fits.
TEST_F(ImportTest, TheReadingStopsAtTheFirstGolferTooMany) {
  std::string csv = "key_name\n";
  for (int i = 0; i < 32765; ++i) csv += "G" + std::to_string(i) + "\n";
  WriteFile("fits.csv", csv);
  csv += "ONEMORE\nBAD\"ROW\n";
  WriteFile("in.csv", csv);
  CommandResult result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: in.csv:32767: golfer 32766 of the file and the 2 in Scores.Ran make more than "
                        "the 32767 a record number can name; the file is read no further\n"
                        "parlenza: nothing imported: 1 problem in in.csv\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);
  result = RunCommandLine({"import", "--dry-run", "fits.csv"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "32765 golfers would be added to Scores.Ran (dry run: nothing written).\n");
}

// Import takes what check takes: no NaN or infinite rating or slope, and
// no handicap its scores make infinite.
TEST_F(ImportTest, NanAndInfinitiesAreRefusedAsCheckReportsThem) {
  const std::string h = ShortHeader;
  const std::pair<std::string, std::string> cases[] = {
      {"JONES,,,,,,1,80,nan,113,,,,\r\n", "rating_1 (column 9): \"nan\" is NaN"},
      {"JONES,,,,,,1,80,72, -INF ,,,,\r\n", "slope_1 (column 10): \" -INF \" is infinite"},
      {"JONES,,,,,,1,80,72,113,2,80,infinity,113\r\n", "rating_2 (column 13): \"infinity\" is infinite"},
  };
  for (const auto& [row, message] : cases) {
    WriteFile("in.csv", h + row);
    const CommandResult result = RunCommandLine({"import", "in.csv"});
    EXPECT_EQ(result.Status, 1) << row;
    EXPECT_EQ(result.Err, "parlenza: in.csv:2: " + message + ", not a number a rating or slope can be\n"
                          "parlenza: nothing imported: 1 problem in in.csv\n");
  }
  // Five finite scores whose slopes are all but zero: the differentials
  // overflow the single range.
  std::string slots;
  for (int k = 1; k <= 5; ++k) slots += "," + std::to_string(k) + ",90,70,1e-38";
  std::string header = "key_name";
  for (int k = 1; k <= 5; ++k) {
    const std::string n = std::to_string(k);
    header += ",date_" + n + ",score_" + n + ",rating_" + n + ",slope_" + n;
  }
  WriteFile("in.csv", header + "\nHUGE" + slots + "\n");
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: in.csv:2: the handicap its scores give is infinite\n"
                        "parlenza: nothing imported: 1 problem in in.csv\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);
}

// A slot whose four values are zero is empty, also with a rating or slope
// of -0: it does not count as a score, and the golfer's count and handicap
// are those of the slots before it.
TEST_F(ImportTest, ASlotOfMinusZeroesIsEmpty) {
  std::string header = "key_name";
  for (int k = 1; k <= 7; ++k) {
    const std::string n = std::to_string(k);
    header += ",date_" + n + ",score_" + n + ",rating_" + n + ",slope_" + n;
  }
  const std::string six = ",1,92,71.5,125,2,88,70.2,118,3,95,72,130,4,90,71.5,125,5,85,69.8,113,6,99,70,120";
  WriteFile("in.csv", header + "\nPLAIN" + six + ",,,,\nMINUS" + six + ",0,0,-0,-0\n");
  const CommandResult result = RunCommandLine({"import", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  const std::vector<GolferRecord> records = ReadScoresFile();
  ASSERT_EQ(records.size(), 4u);
  const GolferRecord& plain = records[2];
  const GolferRecord& minus = records[3];
  EXPECT_EQ(FieldText(minus.TotalScores), " 6 ");
  EXPECT_EQ(FieldText(minus.TotalScores), FieldText(plain.TotalScores));
  EXPECT_EQ(Bits(minus.Handicap), Bits(plain.Handicap));
  EXPECT_NE(Bits(minus.Handicap), 0u);
}

// A folder without Scores.Ran gets one only from an import that writes
// golfers into it: not from one with nothing to add, not from one whose
// writing fails, and no History.db either.
TEST_F(ImportTest, AnImportThatWritesNothingMakesNoScoresRan) {
  std::filesystem::create_directory("empty");
  WriteFile("none.csv", "key_name\r\n");
  WriteFile("one.csv", "key_name\r\nKING\r\n");
  const auto import = [this](const char* csv) {
    const CommandResult result = RunCommandLine({"-C", "empty", "import", csv});
    std::filesystem::current_path(Dir);
    return result;
  };
  CommandResult result = import("none.csv");
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Added no golfers to Scores.Ran.\n");
  EXPECT_FALSE(FileExists("empty/Scores.Ran"));
  EXPECT_FALSE(FileExists("empty/History.db"));

  // The purge's new file cannot be made where a folder has its name.
  std::filesystem::create_directory("empty/GolfFILT.DAT");
  result = import("one.csv");
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "parlenza: nothing imported: Cannot remove GolfFILT.DAT: Is a directory\n");
  EXPECT_FALSE(FileExists("empty/Scores.Ran"));
  EXPECT_FALSE(FileExists("empty/History.db"));

  std::filesystem::remove("empty/GolfFILT.DAT");
  result = import("one.csv");
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(ReadFile("empty/Scores.Ran").size(), static_cast<std::size_t>(RecordSize));
}

// What stops a command is one of its messages too: the lock another copy
// holds, a records file too large for the index.
TEST_F(ImportTest, ARefusalAndAStopHaveThePrefix) {
  WriteFile("in.csv", "key_name\r\nKING\r\n");
  const int other = open("Scores.Ran", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(FileLock(other), 0);
  CommandResult result = RunCommandLine({"import", "in.csv"});
  close(other);
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err.rfind("parlenza: Scores.Ran is in use by another copy of Parlenza", 0), 0u) << result.Err;

  WriteFile("Scores.Ran", std::string(std::size_t{32768} * RecordSize, ' '));
  try {
    RunCommandLine({"import", "in.csv"});
    ADD_FAILURE() << "a file of 32768 records was taken";
  } catch (const HeadlessFatal& fatal) {
    EXPECT_EQ(fatal.Message.rfind("parlenza: Scores.Ran holds 32768 records", 0), 0u) << fatal.Message;
  }
}

// --update: a stored golfer takes the file's values for its columns only,
// a new one is added, and what the file leaves out stays.
TEST_F(ImportTest, UpdateTakesTheFilesColumnsAndAddsTheNewGolfers) {
  // The handicap's worked example, 14.591997 from five scores.
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John",
                              {{1201, 85, 71.5f, 125.0f}, {1130, 88, 70.2f, 118.0f}, {1120, 95, 72.0f, 130.0f},
                               {1110, 90, 71.5f, 125.0f}, {1101, 85, 69.8f, 113.0f}},
                              std::bit_cast<float>(0x416978D2u)),
                   MakeGolfer("ADAMS", "Adams", "Ann")});
  Stored = ReadFile("Scores.Ran");
  WriteFile("in.csv", "key_name,last_name,score_1\r\nsmith,Smyth,86\r\nNEWBIE,Newman,90\r\nADAMS,Adams,\r\n");
  CommandResult result = RunCommandLine({"import", "--update", "--dry-run", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  // The handicap formed again, as import forms it, from the changed slots.
  GolferRecord changed = ReadScoresFile()[0];
  changed.Slot[1].Score = 86;
  FormImportedHandicap(changed, 5);
  ASSERT_NE(Bits(changed.Handicap), 0x416978D2u);
  std::string handicap;
  AppendCsvReal(handicap, changed.Handicap);
  EXPECT_EQ(result.Out,
            "SMITH: last_name \"Smith\" -> \"Smyth\"\n"
            "SMITH: handicap 14.591997 -> " + handicap + "\n"
            "SMITH: score_1 85 -> 86\n"
            "NEWBIE: added\n"
            "1 golfer would be updated and 1 added in Scores.Ran (dry run: nothing written).\n");
  EXPECT_EQ(ReadFile("Scores.Ran"), Stored);

  result = RunCommandLine({"import", "--update", "in.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Updated 1 golfer and added 1 in Scores.Ran.\n");
  const std::vector<GolferRecord> records = ReadScoresFile();
  ASSERT_EQ(records.size(), 3u);
  const GolferRecord& smith = records[0];
  EXPECT_EQ(FieldTrimmed(smith.LastName), "Smyth");
  EXPECT_EQ(FieldTrimmed(smith.FirstName), "John");  // not in the file: kept
  EXPECT_EQ(smith.Slot[1].Score, 86);
  EXPECT_EQ(smith.Slot[1].ScoreDate, 1201);
  EXPECT_EQ(Bits(smith.Slot[1].CourseRating), Bits(71.5f));
  EXPECT_EQ(TotalScoresValue(smith), 5);
  EXPECT_EQ(smith.Slot[5].Score, 85);
  EXPECT_EQ(Bits(smith.Handicap), Bits(changed.Handicap));
  EXPECT_EQ(ReadFile("Scores.Ran").substr(RecordSize, RecordSize), Stored.substr(RecordSize, RecordSize));
  EXPECT_EQ(FieldTrimmed(records[2].KeyName), "NEWBIE");
  EXPECT_EQ(records[2].Slot[1].Score, 90);

  // The same file again changes nothing.
  result = RunCommandLine({"import", "--update", "in.csv"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, "Updated no golfers and added none in Scores.Ran.\n");
}

// A score changed by --update reaches the history as a correction: the old
// row kept, marked corrected, the new one held.
TEST_F(ImportTest, AnUpdatedScoreIsACorrectionInTheHistory) {
  WriteFile("name.csv", "key_name,first_name\r\nSMITH,Jon\r\n");
  ASSERT_EQ(RunCommandLine({"import", "--update", "name.csv"}).Status, 0);
  WriteFile("score.csv", "key_name,score_1\r\nSMITH,84\r\n");
  const CommandResult result = RunCommandLine({"import", "--update", "score.csv"});
  ASSERT_EQ(result.Status, 0) << result.Err;
  std::vector<HistoryRow> rows;
  std::string failure;
  ASSERT_TRUE(HistoryRows("SMITH" + std::string(15, ' '), true, rows, failure)) << failure;
  ASSERT_EQ(rows.size(), 2u);
  const HistoryRow& old = rows[0].Score == 85 ? rows[0] : rows[1];
  const HistoryRow& now = rows[0].Score == 85 ? rows[1] : rows[0];
  EXPECT_EQ(old.Score, 85);
  EXPECT_FALSE(old.CorrectedAt.empty());
  EXPECT_EQ(now.Score, 84);
  EXPECT_TRUE(now.CorrectedAt.empty());
  EXPECT_EQ(now.Source, HistoryFromImport);
}

// Refused as a whole, writing nothing: an unknown column, a bad field, a
// golfer twice; the stored golfers are no problem for --update.
TEST_F(ImportTest, AnUpdateWithAProblemWritesNothing) {
  struct Case { const char* Csv; const char* Message; };
  const Case cases[] = {
      {"key_name,nickname\r\nSMITH,Smithy\r\n", "in.csv:1: nickname (column 2): not a column name of the export"},
      {"key_name,score_1\r\nSMITH,86\r\nADAMS,x\r\n", "in.csv:3: score_1 (column 2): \"x\" is not a whole number"},
      {"key_name,last_name\r\nSMITH,A\r\nsmith,B\r\n", "in.csv:3: key_name (column 1): SMITH is also on line 2"},
  };
  for (const Case& c : cases) {
    WriteFile("in.csv", c.Csv);
    for (const char* dry : {"--update", "-n"}) {
      const CommandResult result = RunCommandLine({"import", "--update", dry, "in.csv"});
      EXPECT_EQ(result.Status, 1) << c.Csv;
      EXPECT_NE(result.Err.find(std::string("parlenza: ") + c.Message + "\n"), std::string::npos) << result.Err;
      EXPECT_EQ(result.Out, "") << c.Csv;
      EXPECT_EQ(ReadFile("Scores.Ran"), Stored) << c.Csv;
      CloseScoresFile();
    }
  }
}

// Standard input, given as "-", fed by a pipe for the length of a call.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(std::string text) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // A writer of its own: the text may be more than a pipe holds.
    writer_ = std::thread([fd = ends[1], text = std::move(text)] {
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  ~StandardInputFrom() {
    // A reader that stopped early leaves the writer blocked: the read end
    // goes before the join.
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    writer_.join();
  }

 private:
  int saved_;
  std::thread writer_;
};

// "-" and a FIFO are read whole, as a file is, before anything is written:
// a problem anywhere in them writes nothing.
TEST_F(ImportTest, StandardInputAndAFifoAreReadAsAFileIs) {
  {
    StandardInputFrom input("key_name,last_name\r\nKING,King\r\n");
    const CommandResult result = RunCommandLine({"import", "-"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "Added 1 golfer to Scores.Ran.\n");
  }
  EXPECT_EQ(FieldTrimmed(ReadScoresFile()[2].LastName), "King");
  const std::string withKing = ReadFile("Scores.Ran");
  {
    std::string csv = "key_name,score_1\r\n";
    for (int i = 0; i < 20000; ++i) csv += "P" + std::to_string(i) + ",80\r\n";
    csv += "LAST,x\r\n";
    StandardInputFrom input(csv);
    const CommandResult result = RunCommandLine({"import", "-"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err,
              "parlenza: standard input:20002: score_1 (column 2): \"x\" is not a whole number\n"
              "parlenza: nothing imported: 1 problem in standard input\n");
  }
  EXPECT_EQ(ReadFile("Scores.Ran"), withKing);

  ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
  std::thread writer([] {
    const int fd = open("in.fifo", O_WRONLY | O_CLOEXEC);
    const std::string csv = "key_name\r\nQUEEN\r\n";
    EXPECT_EQ(write(fd, csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
    close(fd);
  });
  const CommandResult result = RunCommandLine({"import", "in.fifo"});
  writer.join();
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(ReadScoresFile().size(), 4u);
}

// A pipe is read up to the bound and then refused, as a larger file is.
TEST_F(ImportTest, APipeIsReadNoFurtherThanTheBound) {
  StandardInputFrom input(std::string(100000, 'x'));
  FileBytes bytes;
  std::string name, failure;
  bool tooLarge = false;
  EXPECT_FALSE(ReadImportInput("-", name, bytes, failure, tooLarge, 70000));
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(failure, "standard input is larger than 70000 bytes");
  EXPECT_EQ(bytes.Size, 0u);
}

// The CSV of other spreadsheets: each file read to the same golfer.
TEST_F(ImportTest, TheSeparatorsDecimalCommasAndEncodingsOfSpreadsheets) {
  struct Case { const char* Name; std::string Csv; std::vector<std::string> Options; };
  const Case cases[] = {
      {"comma", "key_name,last_name,rating_1\r\nKING,\"K\xc3\xb6nig, Jr\",71.5\r\n", {}},
      {"UTF-8 with a BOM", "\xEF\xBB\xBFkey_name,last_name,rating_1\r\nKING,\"K\xc3\xb6nig, Jr\",71.5\r\n", {}},
      {"semicolons and decimal commas", "key_name;last_name;rating_1\r\nKING;K\xc3\xb6nig, Jr;71,5\r\n", {}},
      {"tabs", "key_name\tlast_name\trating_1\nKING\t\"K\xc3\xb6nig, Jr\"\t71.5\n", {}},
      {"commas with decimal commas in quotes", "key_name,last_name,rating_1\r\nKING,\"K\xc3\xb6nig, Jr\",\"71,5\"\r\n",
       {"--decimal-comma"}},
      {"separator given", "key_name;last_name;rating_1\r\nKING;K\xc3\xb6nig, Jr;71,5\r\n", {"--separator", ";"}},
      {"Windows-1252", "key_name;last_name;rating_1\r\nKING;K\xf6nig, Jr;71,5\r\n", {"--encoding", "windows-1252"}},
      {"ISO-8859-1", "key_name,last_name,rating_1\r\nKING,\"K\xf6nig, Jr\",71.5\r\n", {"--encoding", "iso-8859-1"}},
  };
  for (const Case& c : cases) {
    WriteScoresFile({MakeGolfer("ADAMS", "Adams", "Ann")});
    WriteFile("in.csv", c.Csv);
    std::vector<std::string> args = {"import", "in.csv"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const CommandResult result = RunCommandLine(args);
    ASSERT_EQ(result.Status, 0) << c.Name << "\n" << result.Err;
    const std::vector<GolferRecord> records = ReadScoresFile();
    ASSERT_EQ(records.size(), 2u) << c.Name;
    EXPECT_EQ(FieldTrimmed(records[1].LastName), "K\x94nig, Jr") << c.Name;  // o-umlaut in code page 437
    EXPECT_EQ(Bits(records[1].Slot[1].CourseRating), Bits(71.5f)) << c.Name;
    CloseScoresFile();
  }
}

// What cannot be read as it is: one line saying what it looks like and how
// to read it, for each of the imports, and nothing written.
TEST_F(ImportTest, AFileReadWrongIsRefusedWithOneHint) {
  struct Case { const char* Name; std::string Csv; std::vector<std::string> Options; std::string Hint; };
  const std::string utf16 = "in.csv looks like UTF-16 text (as \"Unicode text\" is saved), which is not read: save "
                            "it as CSV UTF-8, or convert it with iconv -f utf-16 -t utf-8";
  const Case cases[] = {
      {"UTF-16 with a BOM", std::string("\xFF\xFEk\0e\0y\0", 8), {}, utf16},
      {"UTF-16 without one", std::string("k\0e\0y\0", 6), {}, utf16},
      {"Windows-1252 bytes", "key_name,last_name\r\nKING,K\xf6nig\r\n8\xff\xc3,x\r\n", {},
       "in.csv is not UTF-8 text (byte 0xF6 on line 2), as spreadsheets on Windows save it: read it with "
       "--encoding windows-1252 (or iso-8859-1)"},
      {"semicolons read as commas", "key_name;last_name\r\nKING;King\r\n", {"--separator", ","},
       "in.csv's header is separated by ';', not by ',': read it with --separator ';'"},
      {"commas read as tabs", "key_name,last_name\r\nKING,King\r\n", {"--separator", "tab"},
       "in.csv's header is separated by ',', not by a tab: read it with --separator ','"},
      {"tabs read as semicolons", "key_name\tlast_name\r\n", {"--separator", ";"},
       "in.csv's header is separated by a tab, not by ';': read it with --separator tab"},
      {"bars", "\"key|name\"|key_name|last_name\r\nKING|King\r\n", {},
       "in.csv's header is separated by '|', not by ',', which is not read: save it with a comma, a semicolon or "
       "a tab between the fields"},
  };
  for (const Case& c : cases) {
    WriteFile("in.csv", c.Csv);
    for (const char* command : {"import", "history", "tees"}) {
      std::vector<std::string> args = {command, "import"};
      if (std::string(command) == "import") args.erase(args.begin());
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      args.push_back("in.csv");
      const CommandResult result = RunCommandLine(args);
      EXPECT_EQ(result.Status, 1) << c.Name << " " << command;
      const std::string prefix = std::string(command) == "import" ? "parlenza: nothing imported: " : "parlenza: ";
      EXPECT_EQ(result.Err, prefix + c.Hint + "\n") << c.Name << " " << command;
      EXPECT_EQ(ReadFile("Scores.Ran"), Stored) << c.Name;
      CloseScoresFile();
    }
  }
}

TEST_F(ImportTest, UsageErrors) {
  struct Case { std::vector<std::string> Args; const char* Message; };
  const Case cases[] = {
      {{"import"}, "parlenza: import needs the CSV file to read\n"},
      {{"import", "a.csv", "b.csv"}, "parlenza: import reads one file; 'b.csv' is one too many\n"},
      {{"import", "--dryrun", "a.csv"}, "parlenza: unknown option --dryrun\n"},
      {{"import", "--dry-run=yes", "a.csv"}, "parlenza: option --dry-run takes no value\n"},
      {{"import", "-x", "a.csv"}, "parlenza: unknown option -x\n"},
      {{"import", "--separator", "|", "a.csv"}, "parlenza: --separator takes , ; or tab, not '|'\n"},
      {{"import", "--encoding", "utf-16", "a.csv"},
       "parlenza: --encoding takes utf-8, windows-1252 or iso-8859-1, not 'utf-16'\n"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommandLine(c.Args);
    EXPECT_EQ(result.Status, 2) << c.Message;
    EXPECT_EQ(result.Err, std::string(c.Message) + "Try 'parlenza import --help'.\n");
  }
  const CommandResult missing = RunCommandLine({"import", "nowhere.csv"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Err, "parlenza: Cannot open nowhere.csv: No such file or directory\n");
}

}  // namespace
