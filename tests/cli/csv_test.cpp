/*
 * Checks the pieces that write and read CSV: fields and their quoting, singles, 16-bit whole
 * numbers, tenths, code page 437 text and the row reader. Small tables fix the exact text of the
 * edge cases; long runs from fixed seeds then compare the number routines with std::to_chars and
 * std::from_chars, bit for bit where the sign of zero matters. The reader tests go through
 * ReadRest, which calls NextCsvRow until the end and copies each row, so that whole files and the
 * pieces from SplitCsvRows can be compared as plain lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli/csv.h"

namespace {

TEST(CsvField, QuotedOnlyWhenItMustBe) {
  struct Case { const char* Text; const char* Field; };
  // A comma, a quote or a line break calls for quotes, and a quote inside is doubled: O"Brien
  // becomes "O""Brien". An empty text and a leading blank need none.
  const Case cases[] = {
      {"Smith", "Smith"},
      {"", ""},
      {"Smith, Jr", "\"Smith, Jr\""},
      {"O\"Brien", "\"O\"\"Brien\""},
      {"\"", "\"\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"two\nlines", "\"two\nlines\""},
      {" blank before", " blank before"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(out, c.Text);
    EXPECT_EQ(out, c.Field) << c.Text;
  }
}

TEST(CsvReal, ShortestFormAndTheSpecialValues) {
  struct Case { float Value; const char* Text; };
  // Zero keeps its sign but NaN loses it, so each NaN here reads "nan" whatever its bits. The one
  // built from bits has all exponent bits set and only the lowest fraction bit.
  const Case cases[] = {
      {71.5f, "71.5"},
      {113.0f, "113"},
      {70.3f, "70.3"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {14.591997f, "14.591997"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "nan"},
      {std::bit_cast<float>(uint32_t{0x7F800001}), "nan"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvReal(out, c.Value);
    // The bits are shown on failure because the printed value would not tell one NaN from another.
    EXPECT_EQ(out, c.Text) << std::bit_cast<uint32_t>(c.Value);
  }
}

// Every finite single reads back to the same bits, and the text is the one
// std::to_chars gives (the shortest).
TEST(CsvReal, ReadsBackToTheSameBits) {
  // The fixed seed gives the same values on every run. Random bits reach all exponents, where
  // random decimals would stay among the ordinary sizes.
  std::mt19937 random(12);
  std::vector<uint32_t> bits;
  for (int i = 0; i < 200000; ++i) bits.push_back(random());
  // Values a secretary types, whole or with one decimal, and their
  // neighbours: the short path of the writer, to its ends and past them.
  for (int tenths = -1000010; tenths <= 1000010; tenths += (tenths > -3000 && tenths < 3000) ? 1 : 7) {
    // Here 715 gives 71.5. The loop takes every tenth between -299.9 and 299.9 and every seventh
    // one outside, out to 100001 on both sides.
    const float value = static_cast<float>(tenths) / 10.0f;
    bits.push_back(std::bit_cast<uint32_t>(value));
    // The neighbours are one step of a single away, so they need more digits than the value
    // itself; a writer that rounded them to the short text would fail to read back.
    bits.push_back(std::bit_cast<uint32_t>(std::nextafter(value, 1e9f)));
    bits.push_back(std::bit_cast<uint32_t>(std::nextafter(value, -1e9f)));
  }
  for (uint32_t b : bits) {
    const float value = std::bit_cast<float>(b);
    // Infinities have no finite text, and "nan" does not keep the bits of a NaN; the table above
    // covers both.
    if (!std::isfinite(value)) continue;
    std::string out;
    AppendCsvReal(out, value);
    char expected[32];
    const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    // std::to_chars writes no closing zero byte, so the text is built from its two ends.
    ASSERT_EQ(out, std::string(expected, end)) << b;
    float back = 0.0f;
    std::from_chars(out.data(), out.data() + out.size(), back);
    // Comparing bits tells -0 from 0, which == on floats would not.
    ASSERT_EQ(std::bit_cast<uint32_t>(back), b) << out;
  }
}

// The reader of numbers finds what std::from_chars finds, on its short path
// (plain decimals of up to seven digits) and off it.
TEST(CsvReal, ReadsWhatFromCharsReads) {
  // The fixed texts include seven and eight digits, a point at either end, signs in odd places,
  // values beyond a single's range, and numbers with something left over. 16777217 is the first
  // whole number a single cannot hold exactly.
  std::vector<std::string> texts = {"0", "-0", "+5", "+-5", "", "-", ".", "1.", ".5", "-.5", "007", "1e3",
                                    "12345678", "1234567", "0.0000001", "9999999", "16777217", "nan", "-inf",
                                    "infinity", "1.5.2", "1,5", "1e39", "1e-50", "0x10", "- 1", "71.5 "};
  std::mt19937 random(3);
  for (int i = 0; i < 300000; ++i) {
    std::string digits = std::to_string(random() % 100000000);
    // For "123" this gives 0 to 4: 0 puts the point before the first digit, 3 after the last, and
    // 4 leaves it out.
    const std::size_t point = random() % (digits.size() + 2);
    if (point <= digits.size()) digits.insert(point, ".");
    texts.push_back((random() % 3 == 0 ? "-" : "") + digits);
  }
  for (const std::string& text : texts) {
    float mine = 0.0f, theirs = 0.0f;
    const std::errc result = ReadCsvReal(text.data(), text.data() + text.size(), mine);
    const char* first = text.data();
    // std::from_chars takes no plus sign, so one is skipped for it: "+5" is compared as "5". In
    // "+-5" the plus stays, since skipping it would turn a text that must be refused into -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') ++first;
    const auto expected = std::from_chars(first, text.data() + text.size(), theirs);
    // std::from_chars reports success once it has read a number at the front, while the reader
    // must use up the whole text. For "1.5.2" it stops after 1.5, so the expected result becomes
    // invalid_argument; an error of its own, as for "1e39", is kept.
    const std::errc expectedResult = expected.ec == std::errc() && expected.ptr != text.data() + text.size()
                                         ? std::errc::invalid_argument : expected.ec;
    ASSERT_EQ(result, expectedResult) << text;
    if (result == std::errc() && !std::isnan(theirs)) {
      ASSERT_EQ(std::bit_cast<uint32_t>(mine), std::bit_cast<uint32_t>(theirs)) << text;
    }
  }
}

// The table of texts already written gives what PutCsvReal gives, for
// values that come again, that share a place in the table and that follow
// one another there, and puts no more than its room.
TEST(CsvReal, TheTableWritesWhatTheWriterWrites) {
  std::vector<float> values = {71.5f, 113.0f, 0.0f, -0.0f, 14.591997f, std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()};
  std::mt19937 random(5);
  // These are 121 values from 65.0 to 77.0, so each comes many times and the table has repeats to
  // answer.
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<float>(650 + random() % 121) / 10.0f);
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<float>(55 + random() % 101));
  // Arbitrary bits seldom repeat, so these keep bringing new values to the table between the
  // common ones.
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
  std::shuffle(values.begin(), values.end(), random);
  CsvRealCache cache;
  // The second round starts with the table as the first one left it, not empty.
  for (int round = 0; round < 2; ++round) {
    for (float value : values) {
      char expected[CsvRealRoom];
      const std::string text(expected, PutCsvReal(expected, value));
      char out[CsvRealRoom + 1];
      // The mark sits one byte past the room that Put may use; a write beyond it would change the
      // mark.
      out[CsvRealRoom] = 'x';
      char* const end = cache.Put(out, value);
      ASSERT_EQ(std::string(out, end), text) << std::bit_cast<uint32_t>(value);
      ASSERT_EQ(out[CsvRealRoom], 'x');
    }
  }
}

// Every whole number of a record's slots as std::to_chars writes it.
TEST(CsvInt16, EveryValueAsToCharsWritesIt) {
  // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
  for (int value = -32768; value <= 32767; ++value) {
    // The longest text is "-32768", six characters, so eight bytes are enough.
    char mine[8], theirs[8];
    const std::string text(mine, PutCsvInt16(mine, value));
    ASSERT_EQ(text, std::string(theirs, std::to_chars(theirs, theirs + sizeof theirs, value).ptr));
  }
}

TEST(CsvTenths, OneDecimalWithTheSign) {
  struct Case { int64_t Tenths; const char* Text; };
  // -5 is the case to watch: whole division by ten gives 0, which has no sign, so the minus must
  // come from the number itself. The smallest 64-bit value has no positive counterpart to be
  // turned into first.
  const Case cases[] = {{123, "12.3"}, {0, "0.0"}, {5, "0.5"}, {-5, "-0.5"}, {-15, "-1.5"},
                        {540, "54.0"}, {-100, "-10.0"},
                        // A differential's tenths are 64-bit: the ends of the range.
                        {std::numeric_limits<int64_t>::max(), "922337203685477580.7"},
                        {std::numeric_limits<int64_t>::min(), "-922337203685477580.8"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TenthsText(c.Tenths), c.Text) << c.Tenths;
    // The longest text, that of the smallest value, has 21 characters.
    char text[24];
    EXPECT_EQ(std::string(text, PutTenthsText(text, c.Tenths)), c.Text) << c.Tenths;
  }
}

TEST(CsvText, EveryByteSurvivesAndTrailingBlanksGo) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The byte before these blanks is 0xFF, which is no blank, so exactly these three go. The blank
  // among the 256 bytes has others after it and stays.
  all += "   ";
  const std::string utf8 = CsvText(all.data(), all.size());
  std::string back, reason;
  ASSERT_TRUE(CsvToCp437(utf8, back, reason)) << reason;
  EXPECT_EQ(back, all.substr(0, 256));

  const char field[10] = {'S', 'm', 'i', 't', 'h', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(CsvText(field, sizeof field), "Smith");
  // Byte 0x82 is an accented letter, and byte 0x01, a control code in ASCII, comes out as its
  // glyph.
  const char accented[5] = {'J', 'o', 's', '\x82', '\x01'};
  EXPECT_EQ(CsvText(accented, sizeof accented), "Jos\u00e9\u263a");
  // A zero byte does not end the text: it is written as a visible symbol, and only the blank after
  // it is dropped.
  const char nul[3] = {'A', '\0', ' '};
  EXPECT_EQ(CsvText(nul, sizeof nul), "A\u2400");
}

TEST(CsvText, TextACodePage437FieldCannotHold) {
  struct Case { const char* Utf8; const char* Reason; };
  // Characters outside the code page are named by their code point, while a line break has a
  // reason of its own. The last three are broken UTF-8: a byte that never occurs in it, a
  // character cut off at the end, and a slash spelled in two bytes where one is required.
  const Case cases[] = {
      {"5 \xe2\x82\xac", "holds U+20AC, which is not in code page 437"},
      {"two\nlines", "holds a line break, which a record cannot hold"},
      {"tab\there", "holds U+0009, which is not in code page 437"},
      {"bad \xff byte", "is not UTF-8 text"},
      {"cut \xc3", "is not UTF-8 text"},
      {"overlong \xc0\xaf", "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::string bytes, reason;
    EXPECT_FALSE(CsvToCp437(c.Utf8, bytes, reason)) << c.Utf8;
    EXPECT_EQ(reason, c.Reason) << c.Utf8;
  }
}

// Holds a row in strings of its own, so that rows can be kept and compared after the reader has
// moved on.
struct ReadRow {
  CsvRow Kind;
  int Line;
  std::vector<std::string> Fields;   // Row: the fields; Bad: {problem, field number}
};

// The rows from the reader's place to its end; a bad row as {problem,
// field number}.
std::vector<ReadRow> ReadRest(CsvReader& reader) {
  std::vector<ReadRow> rows;
  // These are views, and each call to NextCsvRow fills the same vector again, so the fields of a
  // good row are copied before the next call.
  std::vector<std::string_view> fields;
  for (;;) {
    int line = 0, problemField = 0;
    std::string problem;
    const CsvRow kind = NextCsvRow(reader, fields, line, problem, problemField);
    if (kind == CsvRow::End) break;
    if (kind == CsvRow::Row) rows.push_back({kind, line, std::vector<std::string>(fields.begin(), fields.end())});
    else rows.push_back({kind, line, {problem, std::to_string(problemField)}});
  }
  return rows;
}

std::vector<ReadRow> ReadAll(const std::string& text) {
  CsvReader reader;
  StartCsv(reader, text);
  return ReadRest(reader);
}

TEST(CsvReading, RowsFieldsAndLines) {
  using R = std::vector<ReadRow>;
  struct Case { const char* Name; std::string Text; R Rows; };
  const Case cases[] = {
      {"CR LF lines", "a,b\r\nc,d\r\n", {{CsvRow::Row, 1, {"a", "b"}}, {CsvRow::Row, 2, {"c", "d"}}}},
      {"LF lines and no end at the last", "a,b\nc,d", {{CsvRow::Row, 1, {"a", "b"}}, {CsvRow::Row, 2, {"c", "d"}}}},
      {"a byte order mark", "\xEF\xBB\xBFkey\r\nX\r\n", {{CsvRow::Row, 1, {"key"}}, {CsvRow::Row, 2, {"X"}}}},
      {"empty lines skipped", "\r\na\r\n\n\r\nb\r\n\r\n", {{CsvRow::Row, 2, {"a"}}, {CsvRow::Row, 5, {"b"}}}},
      {"empty fields", ",,\r\n", {{CsvRow::Row, 1, {"", "", ""}}}},
      {"quotes doubled, commas and breaks inside",
       "\"O\"\"Brien\",\"a, b\",\"two\r\nlines\"\r\nnext\r\n",
       {{CsvRow::Row, 1, {"O\"Brien", "a, b", "two\r\nlines"}}, {CsvRow::Row, 3, {"next"}}}},
      {"quotes doubled anywhere in a field",
       "\"a\"\"b\"\"c\",\"\"\"\",\"\",\"x\"\"\"\r\n",
       {{CsvRow::Row, 1, {"a\"b\"c", "\"", "", "x\""}}}},
      {"an unclosed quote after a doubled one", "\"a\"\"b\r\n", {{CsvRow::Bad, 1, {"a quoted field is not closed", "0"}}}},
      {"an unclosed quote", "a,\"open\r\nmore\r\n", {{CsvRow::Bad, 1, {"a quoted field is not closed", "1"}}}},
      {"a quote inside an unquoted field, then on",
       "a,b\"c\r\nd\r\n", {{CsvRow::Bad, 1, {"a quote in a field that is not in quotes", "1"}}, {CsvRow::Row, 2, {"d"}}}},
      {"text after the closing quote", "\"a\"b,c\r\n", {{CsvRow::Bad, 1, {"text after the closing quote", "0"}}}},
      {"a carriage return alone", "a\rb\r\n", {{CsvRow::Bad, 1, {"a carriage return without a line feed", "0"}}}},
  };
  for (const Case& c : cases) {
    const R rows = ReadAll(c.Text);
    // The loop below uses one index for both lists, so their sizes must agree first.
    ASSERT_EQ(rows.size(), c.Rows.size()) << c.Name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Kind, c.Rows[i].Kind) << c.Name << " row " << i;
      EXPECT_EQ(rows[i].Line, c.Rows[i].Line) << c.Name << " row " << i;
      EXPECT_EQ(rows[i].Fields, c.Rows[i].Fields) << c.Name << " row " << i;
    }
  }
}

// Rows read piece by piece are the rows read in one go, with the same line
// numbers, wherever quoted line breaks fall. (A malformed row can put the
// cut elsewhere: the importer then reads the file in one go.)
TEST(CsvReading, PiecesHoldWholeRows) {
  std::string text = "key,name\r\n";
  for (int i = 0; i < 400; ++i) {
    text += "K" + std::to_string(i) + ",";
    // Every seventh row has a line break, a comma and doubled quotes inside its quotes, so a cut
    // made at any line end without regard to quotes would split a row.
    if (i % 7 == 0) text += "\"two\r\nlines, \"\"quoted\"\"\"";
    else if (i % 31 == 0) text += "\"a, b\"";
    else text += "plain";
    text += i % 5 == 0 ? "\n\n" : "\r\n";
  }
  CsvReader whole;
  StartCsv(whole, text);
  std::vector<std::string_view> header;
  int line = 0, problemField = 0;
  std::string problem;
  ASSERT_EQ(NextCsvRow(whole, header, line, problem, problemField), CsvRow::Row);
  // The copy keeps the place after the header; ReadRest then moves the original to the end.
  const CsvReader afterHeader = whole;
  const std::vector<ReadRow> expected = ReadRest(whole);
  ASSERT_EQ(expected.size(), 400u);
  for (std::size_t count : {1u, 2u, 3u, 8u, 50u}) {
    const std::vector<CsvPiece> pieces = SplitCsvRows(afterHeader, count);
    // There may be fewer pieces than asked for, but with two or more asked for there must be a
    // real split, or the test would show nothing.
    EXPECT_LE(pieces.size(), count);
    if (count > 1) {
      EXPECT_GT(pieces.size(), 1u);
    }
    std::vector<ReadRow> rows;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (p > 0) {
        // Each piece begins where the one before it ends, so no byte is left out or read twice.
        EXPECT_EQ(pieces[p].From, pieces[p - 1].To);
      }
      CsvReader reader;
      // StartCsv comes first because it sets the reader up for the whole text; the three values
      // after it then narrow it to the piece. From and To are places in the whole text, and Line
      // lets the row numbers carry on.
      StartCsv(reader, text);
      reader.Pos = pieces[p].From;
      reader.End = pieces[p].To;
      reader.Line = pieces[p].Line;
      for (const ReadRow& row : ReadRest(reader)) rows.push_back(row);
    }
    EXPECT_EQ(pieces.back().To, text.size());
    ASSERT_EQ(rows.size(), expected.size()) << count;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Line, expected[i].Line) << count << " row " << i;
      EXPECT_EQ(rows[i].Fields, expected[i].Fields) << count << " row " << i;
    }
  }
}

}  // namespace
