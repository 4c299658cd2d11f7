#pragma once
// CSV for the commands, as RFC 4180 has it: comma-separated fields, a field
// quoted when it holds a comma, a quote or a line break, quotes doubled,
// lines ended by carriage return and line feed; the text is UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* CsvLineEnd = "\r\n";

// Appends text (UTF-8) as one field, quoted only when it must be.
void AppendCsvField(std::string& out, const std::string& text);
// Appends text as one quoted field, its quotes doubled, after the bytes of
// lead inside the opening quote.
void AppendQuotedCsvField(std::string& out, std::string_view text, const char* lead = "");
// Appends the shortest decimal that reads back to the same single-precision
// bits (what std::to_chars writes); NaN as "nan", the infinities as "inf"
// and "-inf".
void AppendCsvReal(std::string& out, float value);
std::string CsvRealText(float value);   // the same, as a text of its own

// The same two for a writer that makes room itself: each puts its text at p
// and returns the end of it.
constexpr std::size_t CsvRealRoom = 16;
char* PutCsvReal(char* p, float value);
// A code page 437 text field as one field (CsvText below, quoted when it
// must be); it takes at most CsvTextRoom(width) bytes.
constexpr std::size_t CsvTextRoom(std::size_t width) { return 3 * width + 2; }
char* PutCsvText(char* p, const char* field, std::size_t width);
// PutCsvReal through a small table of the values it wrote last, by their
// bits: a club's course ratings and slopes are a few values, repeated in
// every golfer's slots. One table a thread. It writes CsvRealRoom bytes at
// p (the text, then what is left of the room) and returns the end of the
// text.
class CsvRealCache {
 public:
  char* Put(char* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& e = Entries[(bits * 0x9E3779B1u) >> (32 - CacheBits)];
    if (e.Size == 0 || e.Bits != bits) {
      e.Bits = bits;
      e.Size = static_cast<unsigned char>(PutCsvReal(e.Text, value) - e.Text);
    }
    std::memcpy(p, e.Text, CsvRealRoom);
    return p + e.Size;
  }

 private:
  static constexpr int CacheBits = 9;
  struct Entry {
    uint32_t Bits = 0;
    unsigned char Size = 0;   // 0: nothing held
    char Text[CsvRealRoom] = {};
  };
  Entry Entries[1 << CacheBits];
};
// A whole number of -32768 .. 32767 as std::to_chars writes it, two digits
// at a time: at most 6 bytes.
char* PutCsvInt16(char* p, int value);
// A value held in tenths, with one decimal: 123 is "12.3", -5 is "-0.5".
std::string TenthsText(int64_t tenths);
// The same put at p: at most 22 bytes.
char* PutTenthsText(char* p, int64_t tenths);

// A code page 437 text field as UTF-8, its trailing blanks removed. Every
// byte becomes a character of its own (the control codes their glyphs, NUL
// the symbol U+2400), so CsvToCp437 gives back the same bytes.
std::string CsvText(const char* field, std::size_t width);
// The reverse: false, with the reason, for text that is not UTF-8 or holds a
// character code page 437 does not have.
bool CsvToCp437(std::string_view utf8, std::string& bytes, std::string& reason);

// Reads all of [first, last) as a single-precision number as std::from_chars
// does (the nearest single; nan, inf, exponents), a leading '+' allowed.
// std::errc() on success, else invalid_argument or result_out_of_range.
std::errc ReadCsvReal(const char* first, const char* last, float& value);

// Reading, row by row. A UTF-8 byte order mark at the start is skipped; a
// line may end with CR LF or LF alone; a quoted field may hold line breaks;
// empty lines are skipped.
struct CsvReader {
  std::string_view Text;
  std::size_t Pos;
  std::size_t End;  // reading stops here
  int Line;        // the line Pos is on, from 1
  std::deque<std::string> Unquoted;  // this row's fields that held doubled quotes
  std::vector<uint32_t> Commas;      // where the commas of a row are
};
// The text must be followed by a NUL byte, as a std::string's or a
// FileBytes' is; it must last as long as the reader is used.
void StartCsv(CsvReader& reader, std::string_view text);

// The longest row read, its line end not counted: far more than any row of the
// exports (about 1,100 bytes at most), and few enough that a row's fields
// and their places cost little. A longer row is Bad, its fields unread.
constexpr std::size_t CsvRowMost = 4096;

enum class CsvRow { Row, End, Bad };
// Reads the next row into fields, views of the text (or of the reader's
// store) that last until the next call; line is the line the row starts on.
// Bad: the row is malformed; problem says why, problemField (from 0) is the
// field it is in, and the reader has gone on to the next line.
CsvRow NextCsvRow(CsvReader& reader, std::vector<std::string_view>& fields, int& line,
                  std::string& problem, int& problemField);


// Whole rows of the text from the reader's position on, cut into at most
// count pieces of about the same size, to be read by readers of their own.
struct CsvPiece {
  std::size_t From, To;  // bytes of the text
  int Line;              // the line From is on
};
std::vector<CsvPiece> SplitCsvRows(const CsvReader& reader, std::size_t count);
