#pragma once
// The line printer: 80-column lines built from items with the tab, next-zone
// and fit rules, sent to the printer destination as print jobs.
#include <cstdint>
#include <string>
#include "console/screen.h"

constexpr int PrinterCols = 80;

// A print job: one printed record, one club list, one schedule run. The
// destination is opened at the first line. PrinterJobEnd closes it and
// returns false, with the reason in PrinterFailure(), when the job failed.
void PrinterJobBegin();
bool PrinterJobEnd();
// True once a line of the current job could not be delivered; later lines of
// the job are dropped.
bool PrinterFailed();
const std::string& PrinterFailure();

void LPrintText(const std::string& text, Ending ending = Ending::EndLine);
void LPrintWhole(int16_t value, Ending ending = Ending::EndLine);
void LPrintReal(float value, Ending ending = Ending::EndLine);
void LPrintFixed(float value, Ending ending = Ending::EndLine);
void LPrintTab(int column);     // blanks up to the column; past it: new line first
void LPrintEndLine();
// Columns already used on the current printer line (0 = empty line).
int PrinterColumn();

// Where a finished printer line goes (code page 437, without the line end).
// Used by the printer item rules above; defined with the destinations.
void PrinterDeliverLine(const std::string& line);

// Lines ended since PrinterJobBegin (a line that wraps counts as the lines it
// takes). Reports count their pages with it.
long PrinterJobLines();
// Between these two calls items are laid out by the same rules but nothing is
// delivered; PrinterMeasureEnd puts the line back as it was and returns how
// many lines the items ended. Lets a report keep an entry off a page foot.
void PrinterMeasureBegin();
int PrinterMeasureEnd();
// Empties the current line and the line count; PrinterJobBegin calls it.
void PrinterResetLine();
