#include "console/keyboard.h"

#include "console/forms.h"
#include "console/platform.h"
#include "console/screen.h"

const std::string EscAnswer("\x1b", 1);

namespace {

// While a line is typed nothing else happens, so the wait can be long.
constexpr int TypingWaitMs = 60000;

// When the last text or line entry was answered by Esc; -1 once a key came
// after it.
long long EscAnsweredMs = -1;

// Every key the screens read comes through here, so the Enter of Esc and
// then Enter is dropped wherever the next read is.
std::string ReadKey(int timeoutMs) {
  std::string key = PlatformWaitKey(timeoutMs);
  if (key.empty() || EscAnsweredMs < 0) return key;
  bool drop = EnterFollowsEsc(key, EscAnsweredMs, PlatformClockMs());
  EscAnsweredMs = -1;
  return drop ? "" : key;
}

struct TypedLine {
  std::string Text;
  bool Escaped = false;
};

// Cell offset from the line's start to a screen position.
void OffsetPosition(int startRow, int startCol, int offset, int& row, int& col) {
  int cell = (startCol - 1) + offset;
  row = startRow + cell / ScreenCols;
  col = cell % ScreenCols + 1;
}

void PutAt(int startRow, int startCol, int offset, unsigned char byte) {
  int row, col;
  OffsetPosition(startRow, startCol, offset, row, col);
  if (row >= 1 && row <= ScreenRows) Screen.Cells[row - 1][col - 1] = byte;
}

// Reads one typed line at the cursor, echoing it. Left, Right, Home, End,
// Backspace and Delete edit it; Enter ends it. Esc ends it at once with
// Escaped set (and an Enter close behind it is dropped), or, when escClears,
// blanks what was typed.
TypedLine ReadTypedLine(bool escClears) {
  if (Screen.CursorCol > ScreenCols) {
    PrintText("", Ending::EndLine);
  }
  int startRow = Screen.CursorRow, startCol = Screen.CursorCol;
  // Keep the whole line on screen: it may run on to the following rows but
  // never past the last cell, so the echo never scrolls.
  int room = (ScreenRows - startRow) * ScreenCols + (ScreenCols - startCol);
  if (room < 1) {
    PrintText("", Ending::EndLine);
    startRow = Screen.CursorRow;
    startCol = Screen.CursorCol;
    room = ScreenCols - startCol;
  }
  int capacity = room < MaxEntryLength ? room : MaxEntryLength;

  TypedLine line;
  std::string& text = line.Text;
  std::size_t pos = 0, shown = 0;
  Screen.TypingLine = true;
  for (;;) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      PutAt(startRow, startCol, static_cast<int>(i), static_cast<unsigned char>(text[i]));
    }
    for (std::size_t i = text.size(); i < shown; ++i) PutAt(startRow, startCol, static_cast<int>(i), ' ');
    shown = text.size();
    OffsetPosition(startRow, startCol, static_cast<int>(pos), Screen.CursorRow, Screen.CursorCol);

    PlatformShow();
    std::string key = ReadKey(TypingWaitMs);
    if (key.empty()) continue;
    if (key.size() == 2 && key[0] == '\0') {
      int scan = static_cast<unsigned char>(key[1]);
      if (scan == ScanLeft && pos > 0) --pos;
      else if (scan == ScanRight && pos < text.size()) ++pos;
      else if (scan == ScanHome) pos = 0;
      else if (scan == ScanEnd) pos = text.size();
      else if (scan == ScanDel && pos < text.size()) text.erase(pos, 1);
      continue;
    }
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == '\r' || c == '\n') break;
    if (c == 27) {
      if (escClears) {
        text.clear();
        pos = 0;
        continue;
      }
      line.Escaped = true;
      EscAnsweredMs = PlatformClockMs();
      break;
    }
    if (c == 8) {
      if (pos > 0) text.erase(--pos, 1);
      continue;
    }
    if (c < 32 || c == 127) continue;
    if (static_cast<int>(text.size()) < capacity) text.insert(pos++, 1, static_cast<char>(c));
  }
  Screen.TypingLine = false;
  OffsetPosition(startRow, startCol, static_cast<int>(text.size()), Screen.CursorRow, Screen.CursorCol);
  // An answer that ends in column 80 leaves its row full, as a text item
  // would: the line end that follows goes to the next row, not the one after.
  if (!text.empty() && Screen.CursorCol == 1) {
    --Screen.CursorRow;
    Screen.CursorCol = ScreenCols + 1;
  }
  return line;
}

enum class Kind { Text, Whole, Real };

// The prompt, the typed line and its conversion; refused entries are asked
// again with "Redo from start" (after "Overflow" for a number out of range).
void PromptedEntry(const std::string& prompt, Prompt form, Kind kind, std::string& text,
                   int16_t& whole, float& real) {
  const std::string shown = form == Prompt::Plain ? prompt : prompt + "? ";
  for (;;) {
    PrintText(shown, Ending::Continue);
    TypedLine line = ReadTypedLine(kind != Kind::Text);
    if (form != Prompt::WithMarkStay) EndLine();
    if (line.Escaped) {
      text = EscAnswer;
      return;
    }
    EntryResult r = EntryResult::Ok;
    switch (kind) {
      case Kind::Text: r = ConvertText(line.Text, text); break;
      case Kind::Whole: r = ConvertWhole(line.Text, whole); break;
      case Kind::Real: r = ConvertReal(line.Text, real); break;
    }
    if (r == EntryResult::Ok) return;
    if (form == Prompt::WithMarkStay) EndLine();
    if (r == EntryResult::Overflow) PrintText("Overflow");
    PrintText("Redo from start");
  }
}

}  // namespace

std::string ScanKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

bool EnterFollowsEsc(const std::string& key, long long escAnsweredMs, long long nowMs) {
  return key == "\r" && escAnsweredMs >= 0 && nowMs >= escAnsweredMs && nowMs - escAnsweredMs <= EscEnterMs;
}

void ResetKeyboard() { EscAnsweredMs = -1; }

std::string InKey() {
  PlatformShow();
  return ReadKey(0);
}

std::string WaitForKey(int timeoutMs) {
  PlatformShow();
  return ReadKey(timeoutMs);
}

std::string InputText(const std::string& prompt, Prompt form) {
  std::string text;
  int16_t whole = 0;
  float real = 0;
  PromptedEntry(prompt, form, Kind::Text, text, whole, real);
  return text;
}

int16_t InputWhole(const std::string& prompt, Prompt form) {
  std::string text;
  int16_t whole = 0;
  float real = 0;
  PromptedEntry(prompt, form, Kind::Whole, text, whole, real);
  return whole;
}

float InputReal(const std::string& prompt, Prompt form) {
  std::string text;
  int16_t whole = 0;
  float real = 0;
  PromptedEntry(prompt, form, Kind::Real, text, whole, real);
  return real;
}

std::string LineInput(const std::string& prompt) {
  PrintText(prompt, Ending::Continue);
  TypedLine line = ReadTypedLine(false);
  EndLine();
  return line.Escaped ? EscAnswer : line.Text;
}
