// Records that hold what no screen would store: control bytes and escape
// sequences in the names, NaN and infinities in the numbers. They must show
// and print as code page 437 glyphs, in the columns plain names take, and
// nothing may crash or stop.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "reports/reports.h"
#include "screens/screens.h"
#include "shell/shell.h"
#include "store/purge.h"

namespace {

// Names with a screen clear, a title change, a colour, a terminal reset, a
// bell, CR LF, backspace, tab, NUL and DEL in them.
const std::string HostileKey = "\x1b[2J\x1b]0;pwn\x07";
const std::string HostileStart = "\x1b" "c";
const std::string HostileLast = "\x1b[31mRed\r\n";
const std::string HostileFirst = std::string("\0\x08\x09\x7f", 4);

// The glyph each control byte shows as: the PC's own pictures for them.
struct Glyph { char Byte; const char* Utf8; };
const Glyph Glyphs[] = {
    {'\x1b', "\u2190"},  // ←
    {'\x07', "\u2022"},  // •
    {'\r', "\u266A"},    // ♪
    {'\n', "\u25D9"},    // ◙
    {'\x08', "\u25D8"},  // ◘
    {'\x09', "\u25CB"},  // ○
    {'\x7f', "\u2302"},  // ⌂
};

// The same name with every control byte as X (NUL shows as a blank).
std::string Plain(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\0' ? ' ' : (static_cast<unsigned char>(c) < 32 || c == '\x7f') ? 'X' : c;
  return out;
}

// Screen or paper text with every glyph of a control byte as X.
std::string GlyphsAsX(std::string text) {
  for (const Glyph& g : Glyphs) {
    for (std::size_t at = text.find(g.Utf8); at != std::string::npos; at = text.find(g.Utf8, at + 1)) {
      text.replace(at, std::string(g.Utf8).size(), "X");
    }
  }
  return text;
}

GolferRecord Hostile() {
  return MakeGolfer(HostileKey, HostileLast, HostileFirst, {{620, 85, 71.5f, 113}, {601, 90, 70.2f, 125}}, 9.5f,
                    ' ', HostileStart);
}

GolferRecord PlainTwin() {
  return MakeGolfer(Plain(HostileKey), Plain(HostileLast), Plain(HostileFirst),
                    {{620, 85, 71.5f, 113}, {601, 90, 70.2f, 125}}, 9.5f, ' ', Plain(HostileStart));
}

bool HasControlByte(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 32 || c == 127) return true;
  }
  return false;
}

class HostileRecordTest : public ProgramTest {
 protected:
  std::string CardScreen(const GolferRecord& r) {
    HeadlessReset();
    CurrentRecord = r;
    ShowRecordCard(CurrentRecord);
    return HeadlessScreen();
  }
  // The printed record (all of it) and the club list of a file of one golfer.
  std::string Printed(const GolferRecord& r) {
    std::remove("Printer.txt");
    WriteScoresFile({r});
    BuildKeyIndex();
    CurrentRecord = r;
    HeadlessType("A\r");
    EXPECT_TRUE(Run([] { PrintRecord(CurrentRecord); }));
    HeadlessType("Club\r06-15-2024\r\r");
    EXPECT_TRUE(Run([] { PrintList(CurrentRecord); }));
    CloseScoresFile();
    return ReadFile("Printer.txt");
  }
};

TEST_F(HostileRecordTest, TheCardShowsGlyphsInThePlacesOfPlainNames) {
  std::string hostile = CardScreen(Hostile());
  EXPECT_EQ(Cells(5, 21, 12), "\u2190[2J\u2190]0;pwn\u2022");
  EXPECT_EQ(Cells(6, 22, 10), "\u2190[31mRed\u266A\u25D9");
  EXPECT_EQ(Cells(6, 56, 4), " \u25D8\u25CB\u2302");
  EXPECT_EQ(Cells(5, 56, 2), "\u2190c");
  // Nothing moved: the card is the plain twin's with glyphs for the X's.
  EXPECT_EQ(GlyphsAsX(hostile), CardScreen(PlainTwin()));
}

TEST_F(HostileRecordTest, PaperGetsGlyphsNeverControlBytes) {
  std::string hostile = Printed(Hostile());
  EXPECT_NE(hostile.find("\u2190[2J\u2190]0;pwn\u2022"), std::string::npos);
  EXPECT_NE(hostile.find("\u2190[31mRed\u266A\u25D9"), std::string::npos);
  // Apart from the CR LF that ends each line, no control byte reaches paper.
  std::string withoutLineEnds;
  for (std::size_t at = 0; at < hostile.size(); ++at) {
    if (hostile.compare(at, 2, "\r\n") == 0) {
      ++at;
      continue;
    }
    withoutLineEnds += hostile[at];
  }
  EXPECT_FALSE(HasControlByte(withoutLineEnds));
  // The same lines as for plain names: no line is broken or joined.
  EXPECT_EQ(GlyphsAsX(hostile), Printed(PlainTwin()));
}

TEST_F(HostileRecordTest, BrowsingAndSavingAKeyNameWithBytesBelowBlank) {
  // "AB\x01" sorts before "AB" padded, but after it trimmed: the exact
  // search cannot find it, and the save must still go to its own record.
  GolferRecord odd = MakeGolfer("AB\x01", "Odd", "One");
  GolferRecord ab = MakeGolfer("AB", "Plain", "Two");
  GolferRecord zed = MakeGolfer("ZED", "Last", "Three");
  WriteScoresFile({zed, ab, odd});
  const std::vector<GolferRecord> before = ReadScoresFile();
  BuildKeyIndex();
  // First golfer in key-name order is AB\x01; mark it and leave.
  HeadlessType("\r1\rM\x1b");
  Run([] { BrowseRecords(CurrentRecord); });
  CloseScoresFile();
  std::vector<GolferRecord> after = ReadScoresFile();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2].Mark, '*');
  EXPECT_EQ(after[0].Mark, ' ');
  EXPECT_EQ(after[1].Mark, ' ');
  EXPECT_EQ(FieldText(after[1].KeyName), FieldText(before[1].KeyName));
}

// NaN and infinities where numbers belong: the card, the paper, adding a
// score (the handicap is worked out from them) and the purge.
class NonFiniteRecordTest : public ProgramTest {
 protected:
  static constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  static constexpr float Inf = std::numeric_limits<float>::infinity();
  GolferRecord Odd() {
    GolferRecord r = MakeGolfer("ODD", "Odd", "Numbers",
                                {{1, 85, Inf, NaN}, {2, 90, -Inf, 113}, {3, 80, NaN, 0},
                                 {4, 88, 3.0e38f, 1.0e-40f}, {5, -32768, 70.0f, -Inf}},
                                NaN, '*');
    return r;
  }
};

TEST_F(NonFiniteRecordTest, CardAndPaperShowThemAsWords) {
  CurrentRecord = Odd();
  ShowRecordCard(CurrentRecord);
  EXPECT_EQ(Cells(7, 66, 4), " NaN");
  EXPECT_EQ(Cells(10, 21, 9), "C 1: Inf ");
  EXPECT_EQ(Cells(10, 31, 9), "R 1: NaN ");
  EXPECT_EQ(Cells(11, 21, 9), "C 2:-Inf ");

  WriteScoresFile({Odd(), MakeGolfer("PLAIN", "Plain", "Golfer", {}, Inf)});
  BuildKeyIndex();
  CurrentRecord = Odd();
  HeadlessType("A\r");
  EXPECT_TRUE(Run([] { PrintRecord(CurrentRecord); }));
  HeadlessType("Club\r06-15-2024\r\r");
  EXPECT_TRUE(Run([] { PrintList(CurrentRecord); }));
  std::string paper = ReadFile("Printer.txt");
  EXPECT_NE(paper.find("(5) Current Handicap:"), std::string::npos);
  std::size_t nanCount = 0, infCount = 0;
  for (const std::string& line : PrinterLines()) {
    nanCount += line.find("NaN") != std::string::npos;
    infCount += line.find("Inf") != std::string::npos;
  }
  // The record's handicap line and slots 1 and 3, and ODD's list line; slots
  // 1, 2 and 5, and PLAIN's list line.
  EXPECT_EQ(nanCount, 4u);
  EXPECT_EQ(infCount, 4u);
}

TEST_F(NonFiniteRecordTest, AddingAScoreAndPurgingStaySound) {
  WriteScoresFile({Odd(), MakeGolfer("PLAIN", "Plain", "Golfer")});
  HeadlessKey(" ");
  ASSERT_TRUE(Run([] { StartUp(); }));
  // Add a score to ODD and save it; then purge (ODD is marked).
  HeadlessType("B\rODD\rA610\r84\r71.5\r113\rSN\x1b");
  HeadlessType("D\r ");
  HeadlessKey("\x1b");
  EXPECT_TRUE(Run([] { MainMenu(); }));
  CloseScoresFile();
  std::vector<GolferRecord> kept = ReadScoresFile();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(FieldTrimmed(kept[0].KeyName), "PLAIN");
  std::string deleted = ReadFile("DELETED.seq");
  // The new score went first, the handicap and the old ratings as words.
  EXPECT_EQ(deleted.rfind("\"ODD                 \",", 0), 0u) << deleted;
  EXPECT_NE(deleted.find(",\" 6 \",84,71.5,85,Inf,90,-Inf,80,NaN,88,3E+38,-32768,70,"), std::string::npos) << deleted;
}

}  // namespace
