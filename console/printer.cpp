// The printer line: items laid out on 80 columns with the fit, tab and
// next-zone rules, and the finished lines sent to the job's destination.
#include "console/printer.h"

#include <algorithm>
#include <string>

#include "console/forms.h"

namespace {

constexpr int ZoneWidth = 14;

// The current printer line, code page 437 bytes; its length is the column of
// the head minus one. A line of exactly 80 is kept until something more comes,
// so filling the line and ending it gives one line, not an extra empty one.
std::string Line;

long JobLines = 0;
bool Measuring = false;
int MeasuredLines = 0;
std::string SavedLine;

void FinishLine() {
  if (Measuring) {
    ++MeasuredLines;
  } else {
    ++JobLines;
    // Delivered from a copy: the destination may start a job, which resets Line.
    std::string done;
    done.swap(Line);
    PrinterDeliverLine(done);
  }
  Line.clear();
}

void PutBytes(const std::string& text) {
  // As much as the line has room for at a time; a full line is finished
  // only when more comes.
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<int>(Line.size()) >= PrinterCols) FinishLine();
    std::size_t n = std::min(text.size() - at, static_cast<std::size_t>(PrinterCols) - Line.size());
    Line.append(text, at, n);
    at += n;
  }
}

void ApplyEnding(Ending ending) {
  if (ending == Ending::EndLine) {
    FinishLine();
  } else if (ending == Ending::NextZone) {
    int head = static_cast<int>(Line.size()) + 1;
    // A head standing at the start of a zone moves on to the following one.
    int zone = ((head - 1) / ZoneWidth + 1) * ZoneWidth + 1;
    if (zone + ZoneWidth > PrinterCols) {
      FinishLine();
    } else {
      Line.append(static_cast<std::size_t>(zone - head), ' ');
    }
  }
}

// Text and number items: an item that does not fit in the rest of a line
// that has something on it starts a new line; one longer than a whole line
// runs on across as many lines as it needs.
void PrintItem(const std::string& text, Ending ending) {
  int left = PrinterCols - static_cast<int>(Line.size());
  if (!Line.empty() && static_cast<int>(text.size()) > left) FinishLine();
  PutBytes(text);
  ApplyEnding(ending);
}

}  // namespace

void LPrintText(const std::string& text, Ending ending) { PrintItem(text, ending); }
void LPrintWhole(int16_t value, Ending ending) { PrintItem(WholeForm(value), ending); }
void LPrintReal(float value, Ending ending) { PrintItem(RealForm(value), ending); }
void LPrintFixed(float value, Ending ending) { PrintItem(FixedForm(value), ending); }

void LPrintTab(int column) {
  if (column < 1) column = 1;
  if (column > PrinterCols) column = PrinterCols;
  int head = static_cast<int>(Line.size()) + 1;
  if (head > column) {
    FinishLine();
    head = 1;
  }
  Line.append(static_cast<std::size_t>(column - head), ' ');
}

void LPrintEndLine() { FinishLine(); }

int PrinterColumn() { return static_cast<int>(Line.size()); }

long PrinterJobLines() { return JobLines; }

void PrinterMeasureBegin() {
  SavedLine = Line;
  MeasuredLines = 0;
  Measuring = true;
}

int PrinterMeasureEnd() {
  Measuring = false;
  Line = SavedLine;
  return MeasuredLines;
}

// Called by the destinations when a job starts: a line left over from a job
// that was abandoned half-way must not open the new one.
void PrinterResetLine() {
  Line.clear();
  JobLines = 0;
  Measuring = false;
}
