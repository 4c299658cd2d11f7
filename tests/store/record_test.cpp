// The 301-byte record, the text fields and the records file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/steps.h"
#include "harness.h"
#include "store/storefile.h"
#include <sys/wait.h>
#include <memory>

namespace {

// Bytes given as hex pairs, blanks between them ignored.
std::string Hex(const std::string& pairs) {
  // A byte goes out only when two digits have gathered, so a single digit left at the end is
  // dropped. "80" parses to 128, and the cast stores it as the byte 0x80 whether char is signed or
  // not.
  std::string out;
  std::string digits;
  for (char c : pairs) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

// Built from a count and a character because a literal of NULs would end at its first one and give
// an empty string.
std::string Zeros(int n) { return std::string(static_cast<std::size_t>(n), '\0'); }

// Two records worked out by hand, field by field.
const std::string JonesBytes =
    std::string("JONES               ")        // KeyName, 20
    + "03-15-24"                               // StartDate, 8
    + "MARY      "                             // FirstName, 10
    + "JONES          "                        // LastName, 15
    + " 2 "                                    // TotalScores, 3
    + Hex("00 00 80 3F")                       // Handicap 1.0
    + " "                                      // Mark
    + Hex("D2 04 55 00 00 00 8F 42 00 00 E2 42")   // slot 1: 1234, 85, 71.5, 113.0
    + Hex("FE FF 2C 01 00 00 00 3F 00 00 80 BF")   // slot 2: -2, 300, 0.5, -1.0
    + Zeros(18 * 12);                          // slots 3..20 empty

// The mirror image of the first record: slots 1 to 19 are empty and slot 20 is full. It starts at
// 61 + 19 * 12 = 289 and ends at 301, the end of the record. Its two integers are the limits of a
// signed 16-bit value, low byte first.
const std::string AdamsBytes =
    std::string("ADAMS               ") + "1/1/24  " + "AL        " + "ADAMS          " + " 20" +
    Hex("00 00 48 41")                         // Handicap 12.5
    + "*" + Zeros(19 * 12) +
    Hex("FF 7F 00 80 00 00 E2 42 00 00 80 3F");    // slot 20: 32767, -32768, 113.0, 1.0

// Must hold the same values as JonesBytes. The empty braces zero the slots not set here, which the
// bytes have as Zeros(18 * 12). Slots are numbered from 1, so Slot[1] is the first one in the
// file.
GolferRecord Jones() {
  GolferRecord r{};
  SetField(r.KeyName, "JONES");
  SetField(r.StartDate, "03-15-24");
  SetField(r.FirstName, "MARY");
  SetField(r.LastName, "JONES");
  std::memcpy(r.TotalScores, " 2 ", 3);
  r.Handicap = 1.0f;
  r.Mark = ' ';
  r.Slot[1] = {1234, 85, 71.5f, 113.0f};
  r.Slot[2] = {-2, 300, 0.5f, -1.0f};
  return r;
}

GolferRecord Adams() {
  GolferRecord r{};
  SetField(r.KeyName, "ADAMS");
  SetField(r.StartDate, "1/1/24");
  SetField(r.FirstName, "AL");
  SetField(r.LastName, "ADAMS");
  std::memcpy(r.TotalScores, " 20", 3);
  r.Handicap = 12.5f;
  r.Mark = '*';
  r.Slot[20] = {32767, -32768, 113.0f, 1.0f};
  return r;
}

// The length is passed along because a record holds NUL bytes, at which a plain C string would
// end.
std::string Encoded(const GolferRecord& r) {
  unsigned char bytes[RecordSize];
  EncodeRecord(r, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), RecordSize);
}

// There is no length check, so the caller must pass at least one whole record of 301 bytes.
GolferRecord Decoded(const std::string& bytes) {
  GolferRecord r{};
  DecodeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), r);
  return r;
}

void ExpectSameRecord(const GolferRecord& a, const GolferRecord& b) {
  // Comparing encoded bytes leaves out struct padding and tells apart floats that == would call
  // equal, such as 0.0 and -0.0.
  EXPECT_EQ(Encoded(a), Encoded(b));
}

}  // namespace

TEST(RecordLayoutTest, FixtureBytesAreSize301) {
  // The text fields, handicap and mark take 20 + 8 + 10 + 15 + 3 + 4 + 1 = 61 bytes and the slots
  // 20 * 12 = 240. A slip in the fixtures shows up here rather than as a puzzling mismatch in the
  // tests below.
  EXPECT_EQ(JonesBytes.size(), 301u);
  EXPECT_EQ(AdamsBytes.size(), 301u);
}

TEST(RecordLayoutTest, EncodeGivesTheHandMadeBytes) {
  // Checked against bytes written by hand, since a round trip alone would miss an error that
  // encoding and decoding share.
  EXPECT_EQ(Encoded(Jones()), JonesBytes);
  EXPECT_EQ(Encoded(Adams()), AdamsBytes);
}

TEST(RecordLayoutTest, DecodeReadsEveryField) {
  GolferRecord j = Decoded(JonesBytes);
  EXPECT_EQ(FieldText(j.KeyName), "JONES               ");
  EXPECT_EQ(FieldText(j.StartDate), "03-15-24");
  EXPECT_EQ(FieldText(j.FirstName), "MARY      ");
  EXPECT_EQ(FieldText(j.LastName), "JONES          ");
  EXPECT_EQ(FieldText(j.TotalScores), " 2 ");
  EXPECT_EQ(j.Handicap, 1.0f);
  EXPECT_EQ(j.Mark, ' ');
  EXPECT_EQ(j.Slot[1].ScoreDate, 1234);
  EXPECT_EQ(j.Slot[1].Score, 85);
  EXPECT_EQ(j.Slot[1].CourseRating, 71.5f);
  EXPECT_EQ(j.Slot[1].SlopeRating, 113.0f);
  // FE FF is 0xFFFE, which gives -2 only if read as signed; 2C 01 is 300, which needs both of its
  // bytes.
  EXPECT_EQ(j.Slot[2].ScoreDate, -2);
  EXPECT_EQ(j.Slot[2].Score, 300);
  EXPECT_EQ(j.Slot[2].CourseRating, 0.5f);
  EXPECT_EQ(j.Slot[2].SlopeRating, -1.0f);
  for (int k = 3; k <= SlotCount; ++k) EXPECT_EQ(j.Slot[k].Score, 0) << "slot " << k;

  GolferRecord a = Decoded(AdamsBytes);
  EXPECT_EQ(a.Mark, '*');
  EXPECT_EQ(a.Handicap, 12.5f);
  EXPECT_EQ(a.Slot[20].ScoreDate, 32767);
  EXPECT_EQ(a.Slot[20].Score, -32768);
  EXPECT_EQ(a.Slot[20].CourseRating, 113.0f);
  EXPECT_EQ(a.Slot[20].SlopeRating, 1.0f);
  // The neighbour of the filled slot must stay empty, which catches an index that is off by one.
  EXPECT_EQ(a.Slot[19].CourseRating, 0.0f);
}

TEST(RecordLayoutTest, FloatBitsSurviveTheRoundTrip) {
  // A NaN with a payload and a negative zero must come back bit for bit.
  std::string bytes = JonesBytes;
  // Read low byte first this is 0x7FC00001, a quiet NaN whose lowest payload bit is set.
  bytes.replace(OffHandicap, 4, Hex("01 00 C0 7F"));
  // Four bytes into the slots, past the two 16-bit integers of slot 1, lies its CourseRating. Only
  // the sign bit is set, so == would not notice its loss.
  bytes.replace(OffSlots + 4, 4, Hex("00 00 00 80"));
  EXPECT_EQ(Encoded(Decoded(bytes)), bytes);
}

TEST(RecordFieldsTest, SetFieldCutsOrPads) {
  GolferRecord r{};
  SetField(r.KeyName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(FieldText(r.KeyName), "ABCDEFGHIJKLMNOPQRST");
  // A short value after a long one must blank the old tail: 2 letters and 18 blanks, with nothing
  // left of C to T.
  SetField(r.KeyName, "AB");
  EXPECT_EQ(FieldText(r.KeyName), "AB                  ");
  SetField(r.LastName, "");
  EXPECT_EQ(FieldText(r.LastName), std::string(15, ' '));
  EXPECT_EQ(FieldTrimmed(r.KeyName), "AB");
}

TEST(RecordFieldsTest, TotalScoresValue) {
  // Leading blanks are skipped and reading stops at the first character that is no part of a
  // number, so " 1X" gives 1 and text with no digits gives 0. Halves round to the even neighbour:
  // 2.5 becomes 2 and 3.5 becomes 4.
  const struct { std::string Text; int Value; } cases[] = {
      {" 5 ", 5},  {" 20", 20},        {"7  ", 7},    {"999", 999},  {"ABC", 0},
      {"   ", 0},  {Zeros(3), 0},      {"-3 ", -3},   {"2.5", 2},    {"3.5", 4},
      {" 1X", 1},
  };
  for (const auto& c : cases) {
    GolferRecord r{};
    std::memcpy(r.TotalScores, c.Text.data(), 3);
    EXPECT_EQ(TotalScoresValue(r), c.Value) << "text [" << c.Text << "]";
  }
}

TEST(RecordFieldsTest, SetTotalScoresForms) {
  // A count from 0 to 99 gets a blank where a minus sign would stand, and larger ones are held at
  // 999. Negative counts keep only their first three characters, so -123 reads "-12". For -40000
  // the "-32" fits a limit of -32768 applied before the cut.
  const struct { int Count; std::string Text; } cases[] = {
      {0, " 0 "},   {5, " 5 "},    {20, " 20"},   {99, " 99"},    {100, "100"},
      {999, "999"}, {1000, "999"}, {40000, "999"}, {-3, "-3 "},   {-12, "-12"},
      {-123, "-12"}, {-40000, "-32"},
  };
  for (const auto& c : cases) {
    GolferRecord r{};
    SetTotalScores(r, c.Count);
    EXPECT_EQ(FieldText(r.TotalScores), c.Text) << "count " << c.Count;
  }
  GolferRecord r{};
  SetTotalScores(r, 5);
  EXPECT_EQ(Encoded(r).substr(OffTotalScores, 3), Hex("20 35 20"));
  SetTotalScores(r, 20);
  EXPECT_EQ(Encoded(r).substr(OffTotalScores, 3), Hex("20 32 30"));
}

TEST(RecordFieldsTest, ClearScoreSlotsZeroesOnlyTheSlots) {
  GolferRecord r = Decoded(JonesBytes);
  ClearScoreSlots(r);
  std::string after = Encoded(r);
  // The first 61 bytes, up to and including the mark, must be untouched; the other 240 are the 20
  // slots.
  EXPECT_EQ(after.substr(0, 61), JonesBytes.substr(0, 61));
  EXPECT_EQ(after.substr(61), Zeros(240));
}

class ScoresFileTest : public ProgramTest {};

TEST_F(ScoresFileTest, OpenCreatesAMissingFileEmpty) {
  OpenScoresFile();
  EXPECT_TRUE(ScoresFileIsOpen());
  EXPECT_TRUE(FileExists("Scores.Ran"));
  EXPECT_EQ(ReadFile("Scores.Ran"), "");
  EXPECT_EQ(ScoresFileRecordCount(), 0);
}

TEST_F(ScoresFileTest, ReadAndRewriteByRecordNumber) {
  WriteFile("Scores.Ran", JonesBytes + AdamsBytes);
  OpenScoresFile();
  EXPECT_EQ(ScoresFileRecordCount(), 2);
  GolferRecord r{};
  // Record 2 is read before record 1, so the position has to come from the number (301 bytes in)
  // and not from where the last read stopped.
  ReadRecord(2, r);
  ExpectSameRecord(r, Adams());
  ReadRecord(1, r);
  ExpectSameRecord(r, Jones());

  WriteRecord(1, Adams());
  // The file is read back while still open, so WriteRecord must have passed its bytes to the
  // system before it returns.
  EXPECT_EQ(ReadFile("Scores.Ran"), AdamsBytes + AdamsBytes);
}

TEST_F(ScoresFileTest, StrayBytesAreNotARecordAndAreOverwrittenByTheNextAppend) {
  WriteFile("Scores.Ran", JonesBytes + AdamsBytes + std::string(98, 'x'));   // 700 bytes
  OpenScoresFile();
  EXPECT_EQ(ScoresFileRecordCount(), 2);
  // Record 3 starts at 602, where the stray bytes begin, and its 301 bytes cover all 98 of them.
  WriteRecord(3, Jones());
  EXPECT_EQ(ReadFile("Scores.Ran"), JonesBytes + AdamsBytes + JonesBytes);
  EXPECT_EQ(ScoresFileRecordCount(), 3);
}

TEST_F(ScoresFileTest, ReopenFollowsTheNameToANewFile) {
  WriteFile("Scores.Ran", JonesBytes);
  OpenScoresFile();
  WriteFile("other", AdamsBytes + AdamsBytes);
  // The open descriptor still refers to the old file of one record after the rename. Only opening
  // by name again gives the count of 2.
  ASSERT_EQ(rename("other", "Scores.Ran"), 0);
  OpenScoresFile();
  EXPECT_EQ(ScoresFileRecordCount(), 2);
}

// The failures stop the program with the file's name and the system's reason.
TEST_F(ScoresFileTest, FailuresNameTheFileAndTheReason) {
  // A write that finds the disk full.
  OpenScoresFile();
  ResetFileSteps();
  FileSteps.FailAt = 1;
  FileSteps.FailErrno = ENOSPC;
  try {
    WriteRecord(1, Jones());
    ADD_FAILURE() << "write to a full disk went through";
  } catch (const HeadlessFatal& f) {
    EXPECT_NE(f.Message.find("Scores.Ran"), std::string::npos) << f.Message;
    EXPECT_NE(f.Message.find("No space left on device"), std::string::npos) << f.Message;
  }
  ResetFileSteps();
  CloseScoresFile();
  unlink("Scores.Ran");

  // A device or a FIFO in its place is refused before it is opened, and
  // nothing is made.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  for (const char* device : {"/dev/full", "/dev/null", "/dev/zero", "fifo"}) {
    ASSERT_EQ(symlink(device, "Scores.Ran"), 0);
    try {
      OpenScoresFile();
      ADD_FAILURE() << device << " was taken as the records file";
    } catch (const HeadlessFatal& f) {
      EXPECT_EQ(f.Message, "Cannot read Scores.Ran: not a regular file") << device;
    }
    unlink("Scores.Ran");
  }

  // A file that cannot be opened.
  ASSERT_EQ(mkdir("Scores.Ran", 0755), 0);
  try {
    OpenScoresFile();
    ADD_FAILURE() << "a folder opened as the records file";
  } catch (const HeadlessFatal& f) {
    EXPECT_NE(f.Message.find("Scores.Ran"), std::string::npos) << f.Message;
    EXPECT_NE(f.Message.find("Is a directory"), std::string::npos) << f.Message;
  }
  rmdir("Scores.Ran");

  // A read past the last whole record.
  WriteFile("Scores.Ran", JonesBytes + "xyz");
  OpenScoresFile();
  GolferRecord r{};
  EXPECT_THROW(ReadRecord(2, r), HeadlessFatal);
}

TEST_F(ScoresFileTest, AFailedAppendLeavesTheWholeRecordsAlone) {
  // Enough records for the redo file (32 KiB) to fit under the limit.
  std::string four;
  for (int i = 0; i < 55; ++i) four += JonesBytes + AdamsBytes;
  WriteFile("Scores.Ran", four);
  OpenScoresFile();
  // Room for 100 more bytes only: the append breaks off in the middle.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = four.size() + 100;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool stopped = false;
  try {
    WriteRecord(111, Jones());
  } catch (const HeadlessFatal& f) {
    stopped = true;
    EXPECT_NE(f.Message.find("Scores.Ran"), std::string::npos) << f.Message;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(stopped);
  // Back to its length before: no part of a record at the end, now or
  // after the next start.
  EXPECT_EQ(ReadFile("Scores.Ran"), four);
  CloseScoresFile();
  OpenScoresFile();
  EXPECT_EQ(ReadFile("Scores.Ran"), four);
}

// A write of the records file that fails part-way (a full disk, a failing
// disk) puts the place back as it was: an append takes the file back to its
// length before, stray bytes after the last record included; a rewrite
// gets its old bytes back. The next start does not finish the write.
TEST_F(ScoresFileTest, AFailedWritePutsThePlaceBackAsItWas) {
  const struct { const char* Case; std::string File; int Record; int Error; long After; } cases[] = {
      {"append, full disk after 100 bytes", JonesBytes + AdamsBytes, 3, ENOSPC, 100},
      {"append over stray bytes", JonesBytes + AdamsBytes + "xyz", 3, ENOSPC, 200},
      {"append, nothing written", JonesBytes, 2, ENOSPC, -1},
      {"rewrite, the disk failing after 150 bytes", JonesBytes + AdamsBytes, 1, EIO, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    CloseScoresFile();
    unlink("Scores.Rdo");
    WriteFile("Scores.Ran", c.File);
    OpenScoresFile();
    GolferRecord changed = Jones();
    SetField(changed.FirstName, "CHANGED");
    FailStepOf(FileStepKind::Write, "Scores.Ran", c.Error, c.After);
    std::string message;
    try {
      WriteRecord(c.Record, changed);
    } catch (const HeadlessFatal& f) {
      message = f.Message;
    }
    ResetFileSteps();
    EXPECT_EQ(message, std::string("Cannot write Scores.Ran: ") + SystemReason(c.Error));
    EXPECT_EQ(ReadFile("Scores.Ran"), c.File);
    CloseScoresFile();
    OpenScoresFile();
    EXPECT_EQ(ReadFile("Scores.Ran"), c.File);
  }
}

// A record rewritten in place and one appended, each across the boundary of
// two 4 KiB pages (record 14: bytes 3913 to 4213), reach the disk only up to
// byte k when the power is cut, for every k; and the redo file's own entry
// torn. The next start leaves the record whole, old or new, and the others
// as they were.
TEST_F(ScoresFileTest, APowerCutAtAnyByteOfARecordLeavesItWhole) {
  std::vector<GolferRecord> club;
  for (int i = 1; i <= 14; ++i) club.push_back(MakeGolfer("G" + std::to_string(i), "Last", "First", {{101, 80, 70.0f, 113.0f}}));
  ASSERT_LT(13 * RecordSize, 4096);
  ASSERT_GT(14 * RecordSize, 4096);
  GolferRecord changed = club[13];
  SetField(changed.FirstName, "CHANGED");
  changed.Slot[1].Score = 79;
  const auto encode = [](const std::vector<GolferRecord>& records) {
    std::string bytes;
    unsigned char b[RecordSize];
    for (const GolferRecord& r : records) {
      EncodeRecord(r, b);
      bytes.append(reinterpret_cast<const char*>(b), RecordSize);
    }
    return bytes;
  };
  std::vector<GolferRecord> rewritten = club;
  rewritten[13] = changed;
  const std::vector<GolferRecord> shorter(club.begin(), club.begin() + 13);
  const struct { const char* Case; std::vector<GolferRecord> Before; std::vector<GolferRecord> After; const char* File; } cases[] = {
      {"rewrite in place", club, rewritten, "Scores.Ran"},
      {"append", shorter, rewritten, "Scores.Ran"},
      {"the redo entry torn", club, rewritten, "Scores.Rdo"},
  };
  for (const auto& c : cases) {
    const std::string before = encode(c.Before), after = encode(c.After);
    for (long k = 0; k <= RecordSize; ++k) {
      SCOPED_TRACE(std::string(c.Case) + ", the first " + std::to_string(k) + " bytes");
      CloseScoresFile();
      unlink("Scores.Rdo");
      unlink("History.db");
      WriteFile("Scores.Ran", before);
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0) {
        OpenScoresFile();
        PowerCutArm({"."});
        ResetFileSteps();
        auto seen = std::make_shared<bool>(false);
        const std::string file = c.File;
        FileSteps.Before = [seen, file, k](int step, const FileStepRecord& record) {
          if (!*seen && record.Kind == FileStepKind::Write && record.File == file) {
            *seen = true;
            FileSteps.CutAt = step;
            FileSteps.PowerCut = true;
            FileSteps.TornBytes = k;
          }
        };
        WriteRecord(14, changed);
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == FileStepCutStatus) << status;
      OpenScoresFile();
      const std::string now = ReadFile("Scores.Ran");
      EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
    }
  }
}
