#pragma once
// What the two imports (import, history import) share: the header row, the
// fields read as numbers and key names, and the problems, each on a line of
// its own naming the line and the column.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/csv.h"
#include "cli/records.h"
#include "store/record.h"

// A problem found in a file that is read all or nothing, on the line it is on.
struct ImportProblem {
  int Line;
  std::string Text;
};

// The problems of a file: every one counted, the first MaxShown found kept
// to be shown, so a file that is wrong throughout costs no more memory than
// one with a few problems. size() and empty() are of all counted.
struct ImportProblems {
  static constexpr std::size_t MaxShown = 1000;
  std::vector<ImportProblem> Shown;
  std::size_t Count = 0;
  std::size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  // other's problems after these.
  void Take(const ImportProblems& other);
  // Back to the first count (all of which are shown).
  void KeepFirst(std::size_t count);
};

// A field as a problem shows it: control bytes, bytes that are not UTF-8
// and the C1 controls escaped (\x00, \u0085), a backslash and a quote
// escaped too, and cut after 40 characters with "...", so a problem's line is
// short and safe on a terminal whatever the field holds.
std::string ShownField(std::string_view field);

// Reads the file an import names, whole: "-" is standard input, and a pipe
// or FIFO is read as a file is, to its end, before anything is checked.
// name is set to the name the problems give it ("standard input" for "-").
// false, with the reason in failure; tooLarge when it holds more than most
// bytes.
bool ReadImportInput(const std::string& given, std::string& name, FileBytes& bytes, std::string& failure,
                     bool& tooLarge, std::size_t most = SIZE_MAX);

// How a spreadsheet saved the file: the separator (0: found from the
// header), decimal commas, the encoding. --separator, --decimal-comma and
// --encoding set them.
struct ImportDialect {
  char Separator = 0;
  bool DecimalComma = false;
  std::string Encoding = "utf-8";  // or "windows-1252", "iso-8859-1"
};
// The long options of the three imports, and their codes.
enum { ImportSeparatorOption = 1000, ImportDecimalCommaOption, ImportEncodingOption };
// Their entries in a command's options: own, then the three.
constexpr CommandOption ImportDialectOptions[] = {
    {"separator", 0, ",|;|tab", "the file's separator (found from the header unless given)", ImportSeparatorOption},
    {"decimal-comma", 0, nullptr, "numbers with a decimal comma", ImportDecimalCommaOption},
    {"encoding", 0, "utf-8|windows-1252|iso-8859-1", "the file's encoding (UTF-8 unless given)",
     ImportEncodingOption}};
template <std::size_t N>
constexpr std::array<CommandOption, N + 3> WithImportDialect(const CommandOption (&own)[N]) {
  std::array<CommandOption, N + 3> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = own[i];
  for (std::size_t i = 0; i < 3; ++i) all[N + i] = ImportDialectOptions[i];
  return all;
}
// Takes one of them; false, with the problem, for a value not known.
bool TakeImportDialectOption(int code, const char* value, ImportDialect& dialect, std::string& problem);
// The text as the reader takes it: UTF-8, comma-separated, decimal points.
// A file that cannot be read as it is (UTF-16, bytes that are not UTF-8) is
// refused with one line, in failure, saying what it looks like and the
// option that reads it.
bool NormalizeImportText(const ImportDialect& dialect, const std::string& name, FileBytes& text,
                         std::string& failure);
// ReadImportInput and then NormalizeImportText: the input as the reader
// takes it, at most most bytes (beyond says, in a few words, why no more
// can be meant). false, with the reason in failure.
bool ReadImportText(const std::string& given, const ImportDialect& dialect, std::string& name, FileBytes& text,
                    std::string& failure, std::size_t most, const char* beyond);

// The file being read, as the problems name it.
struct ImportSource {
  std::string FileName;              // as the user gave it
  std::vector<std::string> Header;   // the header's names, by CSV column
};

// "FILE:LINE: NAME (column N): reason"; column -1 for a problem of the
// whole row.
void AddImportProblem(const ImportSource& source, ImportProblems& problems, int line, int column,
                      const std::string& reason);
// Reads the header row into source.Header, line the line it is on; false,
// with the problem added, for an empty file or a row that is not CSV.
bool ReadImportHeaderRow(ImportSource& source, CsvReader& reader, ImportProblems& problems, int& line);
// false, with the problem added, when a row has more or fewer fields than
// the header.
bool ImportRowWidth(const ImportSource& source, ImportProblems& problems, std::size_t fields, int line);
// Every problem shown on standard error, by line, each as a message of the
// command, and the summary line. Returns 1.
int ReportImportProblems(ImportProblems& problems, const std::string& fileName);

// The field without blanks around it, as numbers are read.
std::pair<const char*, const char*> ImportNumberText(std::string_view field);
// A whole number from -32768 to 32767, or a number as a single; an empty
// field is 0. false, with the reason, otherwise.
bool ImportWhole(std::string_view field, int16_t& value, std::string& reason);
bool ImportReal(std::string_view field, float& value, std::string& reason);
// A text field: UTF-8 to code page 437, trailing blanks removed, at most
// width characters.
bool ImportText(std::string_view field, std::size_t width, std::string& bytes, std::string& reason);
// The key name as the screens store and look it up: upper-cased code page
// 437, trailing blanks removed, at most 20 characters, not empty, and made
// of characters a keyboard can type.
bool ImportKeyName(std::string_view field, std::string& key, std::string& reason);

// The handicap as the screens form it, with count scores in TotalScores;
// the count is then kept as given, as adding scores keeps a count past 20.
void FormImportedHandicap(GolferRecord& record, int count);
