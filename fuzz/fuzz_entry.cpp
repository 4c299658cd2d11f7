// Typed entries: the conversions of a typed line into a text, a whole number
// and a real, text to number, and the same bytes typed as keys into the
// three prompted entries and the line entry, editing keys included.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/forms.h"
#include "console/headless.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "fuzz_common.h"

namespace {

bool OnlyBlanks(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Blanks, an optional sign, 1 to 9 digits, blanks: the one shape whose value
// is easy to know without the code under test.
bool PlainInteger(const std::string& line, long& value) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  if (line[i] == '+' || line[i] == '-') negative = line[i++] == '-';
  std::size_t start = i;
  long v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - start < 9) v = v * 10 + (line[i++] - '0');
  if (i == start) return false;
  if (line.find_first_not_of(' ', i) != std::string::npos) return false;
  value = negative ? -v : v;
  return true;
}

void CheckConversions(const std::string& line) {
  std::string text = "untouched";
  EntryResult t = ConvertText(line, text);
  FUZZ_CHECK(t != EntryResult::Overflow, "a text entry overflowed");
  if (line.find('"') == std::string::npos) {
    // Unquoted: refused exactly when it holds a comma; otherwise the line
    // without its outer blanks.
    bool comma = line.find(',') != std::string::npos;
    FUZZ_CHECK((t == EntryResult::Redo) == comma, "a text entry refused or taken wrongly");
    if (!comma) FUZZ_CHECK(text == TrimRight(TrimLeft(line)), "an unquoted text entry changed");
  }
  if (t == EntryResult::Ok) FUZZ_CHECK(text.size() <= line.size(), "a text entry grew");

  int16_t whole = 12345;
  EntryResult w = ConvertWhole(line, whole);
  float real = 1.5f;
  EntryResult r = ConvertReal(line, real);
  // The two number entries take the same typed forms.
  FUZZ_CHECK((w == EntryResult::Redo) == (r == EntryResult::Redo), "whole and real entries disagree on the form");
  if (OnlyBlanks(line)) FUZZ_CHECK(w == EntryResult::Ok && whole == 0 && r == EntryResult::Ok && real == 0.0f, "an empty number entry is not 0");
  long plain = 0;
  if (PlainInteger(line, plain)) {
    if (plain >= -32768 && plain <= 32767) {
      FUZZ_CHECK(w == EntryResult::Ok && whole == plain, "a whole number read wrongly: " + line);
    } else {
      FUZZ_CHECK(w == EntryResult::Overflow, "a whole number out of range was not refused: " + line);
    }
  }
  if (r == EntryResult::Ok) {
    FUZZ_CHECK(std::isfinite(real), "a real entry gave NaN or an infinity: " + line);
    // What the screen shows of it reads back as the same number.
    std::string trip = FuzzRealRoundTrip(real);
    FUZZ_CHECK(trip.empty(), "the real form of an entry does not read back: " + trip);
  }
  if (w == EntryResult::Ok && r == EntryResult::Ok && std::fabs(real) < 30000.0f && real == std::floor(real)) {
    FUZZ_CHECK(static_cast<float>(whole) == real, "whole and real entries give different values: " + line);
  }

  double n = TextToNumber(line);
  FUZZ_CHECK(!std::isnan(n), "text to number gave NaN");
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || std::strchr("+-.0123456789", line[first]) == nullptr || line[first] == '\0') {
    FUZZ_CHECK(n == 0.0, "text to number read a number where none starts: " + line);
  }
  if (PlainInteger(line, plain)) FUZZ_CHECK(n == static_cast<double>(plain), "text to number misread: " + line);
  // Clamped rounding is defined for every value text to number gives.
  (void)RoundToInt16Clamped(n);
}

// The bytes as keystrokes: NUL and the next byte make a scan key (arrows,
// Home, End, Delete edit the line); Enter ends each entry.
void QueueKeys(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      HeadlessKey(ScanKey(data[i + 1]));
      ++i;
    } else {
      HeadlessKey(std::string(1, static_cast<char>(data[i])));
    }
  }
}

void CheckCursor() {
  FUZZ_CHECK(Screen.CursorRow >= 1 && Screen.CursorRow <= ScreenRows, "the cursor left the screen (row)");
  FUZZ_CHECK(Screen.CursorCol >= 1 && Screen.CursorCol <= ScreenCols + 1, "the cursor left the screen (column)");
  FUZZ_CHECK(!Screen.TypingLine, "a line entry was left open");
}

void TypeIntoEntries(const uint8_t* data, std::size_t size) {
  if (size < 2) return;
  // The first two bytes place the prompt anywhere on the screen, row 25 and
  // column 80 included, where an answer has the least room.
  int row = 1 + data[0] % ScreenRows, col = 1 + data[1] % ScreenCols;
  data += 2;
  size -= 2;
  for (int kind = 0; kind < 4; ++kind) {
    HeadlessReset();
    Locate(row, col);
    QueueKeys(data, size);
    // Enough Enter keys to get past every "Redo from start".
    for (int i = 0; i < 64; ++i) HeadlessKey("\r");
    std::string text;
    int16_t whole = 0;
    float real = 0.0f;
    FuzzEnd end = FuzzRun([&] {
      switch (kind) {
        case 0: text = InputText("Name", Prompt::WithMark); break;
        case 1: whole = InputWhole("Score:", Prompt::Plain); break;
        case 2: real = InputReal("Rating", Prompt::WithMarkStay); break;
        case 3: text = LineInput("Line: "); break;
      }
    });
    FUZZ_CHECK(end == FuzzEnd::Returned || end == FuzzEnd::ScriptEnd, "an entry ended the program");
    if (end == FuzzEnd::Returned) {
      if (kind == 2) FUZZ_CHECK(std::isfinite(real), "a typed real is not finite");
      if (kind == 0 || kind == 3) {
        FUZZ_CHECK(text.size() <= static_cast<std::size_t>(MaxEntryLength), "a typed line longer than the limit");
        for (unsigned char c : text) {
          // Only Esc itself comes back as a control byte (the Esc answer).
          FUZZ_CHECK(c >= 32 || text == EscAnswer, "a control byte in a typed answer");
        }
      }
      (void)whole;
      CheckCursor();
    } else {
      Screen.TypingLine = false;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterWorkDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 4096) return -1;
  CheckConversions(std::string(reinterpret_cast<const char*>(data), size));
  TypeIntoEntries(data, size);
  // Keys left queued would be memory the input still holds, which libFuzzer
  // takes for a possible leak and runs the input again to look for one.
  HeadlessReset();
  return 0;
}
