#pragma once
// The line printer: 80-column lines built from items with the tab, next-zone
// and fit rules, sent to the printer destination as print jobs.
#include <cstdint>
#include <string>
#include "console/screen.h"

constexpr int PrinterCols = 80;

// A print job: one printed record, one club list, one schedule run. The
// destination is opened at the first line. Nothing waits for it: each line
// goes out as far as the destination takes it and the rest is kept.
void PrinterJobBegin();
// Ends the job as far as it can without waiting: ends an open line, sends
// what the destination takes, closes it once everything is out and reaps the
// command once it has ended. True when the job is over (PrinterJobDelivered
// then tells how it went); false while the destination or the
// command is still busy: call it again after a short wait.
bool PrinterJobFinish();
// Gives up a job that is still busy: what is not sent is dropped, the command
// gets SIGTERM (and SIGKILL from PrinterJobFinish if it has not ended two
// seconds later), and the job fails as abandoned.
void PrinterAbandonJob();
// What the job goes to, as the screen shows it: the command or the path.
std::string PrinterDestinationName();
// Ends a printer command that is still running, at once (SIGKILL): the
// program's ways out, a signal or exit, must not leave it behind.
void EndPrinterCommand();
// True while every line of the current job has been delivered; false, with
// the reason in *failure, once one could not be (later lines of the job are
// then dropped).
bool PrinterJobDelivered(std::string* failure = nullptr);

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
