#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/csv.h"
#include "cli/csvguard.h"

namespace {

// A field as import reads it before the guard comes off (after another
// field, as an empty line would be skipped).
std::string ReadField(const std::string& field) {
  const std::string text = "key," + field + "\r\n";
  CsvReader reader;
  StartCsv(reader, text);
  std::vector<std::string_view> fields;
  std::string problem;
  int line = 0, problemField = 0;
  EXPECT_EQ(NextCsvRow(reader, fields, line, problem, problemField), CsvRow::Row) << field << ": " << problem;
  EXPECT_EQ(fields.size(), 2u) << field;
  return fields.size() < 2 ? "" : std::string(fields[1]);
}

// A record's text (code page 437) as the export writes it, and back: a
// spreadsheet sees a quote before anything it would evaluate, and import
// gives back the text exactly.
TEST(CsvGuard, FormulaStartsAreQuotedAndComeBackExactly) {
  struct Case { std::string Text; const char* Field; };
  const Case cases[] = {
      {"=1+1", "\"'=1+1\""},
      {"+44 20", "\"'+44 20\""},
      {"-5", "\"'-5\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      // A tab or CR byte is written as its glyph, which starts no formula.
      {"\tTab", "\u25cbTab"},
      {"\rCR", "\u266aCR"},
      {"Smith", "Smith"},
      {"0105", "0105"},
      // Printable ASCII is written as it is, anything else as its glyph:
      // the bytes at either end of it and past them.
      {" ~Ann Jo ", " ~Ann Jo"},
      {"Ann\x7f", "Ann\u2302"},
      {"\x1f""Bo", "\u25bcBo"},
      {"Jos\x82", "Jos\u00e9"},
      {std::string("A\0B", 3), "A\u2400B"},
      {"", ""},
      // Quotes already before a formula character: one more, so import's
      // quote taken off leaves them.
      {"'=1+1", "\"''=1+1\""},
      {"''-2", "\"'''-2\""},
      // A quote before anything else is the text as it is.
      {"'Twas", "'Twas"},
      {"O'Brien", "O'Brien"},
      {"''", "''"},
      {"'", "'"},
      // The guard within the quotes a comma or a quote asks for.
      {"=A1,B1", "\"'=A1,B1\""},
      {"=\"x\"", "\"'=\"\"x\"\"\""},
      {"\"=x\"", "\"\"\"=x\"\"\""},
      // Only the first character counts; a blank before it is plain text.
      {" =1+1", " =1+1"},
      {"A=1", "A=1"},
      {"=1+1   ", "\"'=1+1\""},
  };
  for (const Case& c : cases) {
    // Room for the widest field, then a byte that must stay untouched.
    const std::size_t width = c.Text.size();
    std::vector<char> buffer(CsvGuardedTextRoom(width) + 1, '#');
    const char* const end = PutCsvGuardedText(buffer.data(), c.Text.data(), width);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), end), c.Field) << c.Text;
    EXPECT_EQ(buffer.back(), '#') << c.Text;
    EXPECT_EQ(std::string(CsvUnguardedField(ReadField(c.Field))), CsvText(c.Text.data(), width)) << c.Text;
    // The same field from the text, as the other CSV the program writes forms it.
    std::string appended;
    AppendCsvGuardedField(appended, CsvText(c.Text.data(), width));
    EXPECT_EQ(appended, c.Field) << c.Text;
  }
}

// The widest a guarded field can be: a formula character, then glyphs of
// three bytes each, and quotes.
TEST(CsvGuard, TheWidestFieldsFitTheirRoom) {
  const std::string texts[] = {"=" + std::string(19, '\xDB'), "=" + std::string(19, '"'), "'" + std::string(19, '='),
                               std::string(20, '"'), std::string(20, '\xDB')};
  for (const std::string& text : texts) {
    std::vector<char> buffer(CsvGuardedTextRoom(text.size()) + 1, '#');
    PutCsvGuardedText(buffer.data(), text.data(), text.size());
    EXPECT_EQ(buffer.back(), '#') << text;
  }
}

// What import takes off a field it reads (UTF-8, as any CSV may hold).
TEST(CsvGuard, ImportTakesOffOneQuoteBeforeAFormulaOnly) {
  struct Case { const char* Field; const char* Text; };
  const Case cases[] = {
      {"'=1+1", "=1+1"},   {"'+1", "+1"},       {"'-1", "-1"},   {"'@A", "@A"},
      {"'\tX", "\tX"},     {"'\rX", "\rX"},     {"''=1", "'=1"}, {"'''@", "''@"},
      {"=1+1", "=1+1"},    {"'Twas", "'Twas"},  {"'", "'"},      {"''", "''"},
      {"", ""},            {"Smith", "Smith"},  {"' =1", "' =1"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvUnguardedField(c.Field), c.Text) << c.Field;
}

}  // namespace
