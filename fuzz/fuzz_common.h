#pragma once
// What every fuzz target shares: a private working directory, the program
// reset between inputs, and checks that stop the run with a message.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/forms.h"
#include "store/record.h"

// Once per process: a fresh temporary directory (on a RAM disk when there is
// one) becomes the current directory, and printed sheets go to "Printer.txt"
// in it.
void FuzzEnterWorkDir();
// What the directory holds now (a records file and the history caught up
// with it, say) becomes the state each input starts from; until then it is
// the empty directory. Kept rather than made again for every input: making
// the history and catching it up is the same work each time and finds
// nothing new.
void FuzzKeepFolder();
// Before the first input, and after each that does not end with
// FuzzResetKeepingOpen: the records file and the history closed, the
// directory back to the kept state (files it did not hold removed, those
// changed written back), the headless platform, the program state and the
// purge's file hook back at their start values. At the end of the input,
// so that it leaves nothing of its own allocated, which libFuzzer would
// take for a possible leak and run the input again to look for one.
void FuzzReset();
// As FuzzReset, but "Scores.Ran" and the history stay open: opening the
// history and reading its schema is most of a start-up, and the same for
// every input. The kept files are written back in place under them, as
// another program putting the folder back would; the history sees by its
// header that its file changed and reads it afresh. CarriedOver: the
// history is left as the input left it, and the next start-up catches it
// up with whatever "Scores.Ran" then holds, as a club's next start would;
// once it has grown past a quarter of a megabyte (the older a history, the
// slower its golfers' rows are gone through) FuzzReset puts it back. A
// failing input found so may fail only after the inputs before it.
enum class FuzzHistory { PutBack, CarriedOver };
void FuzzResetKeepingOpen(FuzzHistory history);
// How the directory differs from the kept state, the file named ignore
// aside: "" when it does not.
std::string FuzzFolderChanges(const char* ignore);

std::string FuzzReadFile(const char* name);
void FuzzWriteFile(const char* name, const std::string& bytes);
bool FuzzFileExists(const char* name);
// Whether the file holds exactly these bytes.
bool FuzzFileHolds(const char* name, const std::string& bytes);

// How a routine driven by the script ended.
enum class FuzzEnd { Returned, ScriptEnd, Fatal, Exec };
extern std::string FuzzFatalMessage;
template <class F> FuzzEnd FuzzRun(F&& routine);

// A broken invariant: say which and abort, so libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const std::string& what);
#define FUZZ_CHECK(cond, what)                    \
  do {                                            \
    if (!(cond)) FuzzFail(std::string(what));     \
  } while (0)

// Every line of "Printer.txt" ends with CR LF and is at most 80 characters
// wide; the file is then removed.
void FuzzCheckPrinterFile();

// The whole records of the bytes.
std::vector<std::string> FuzzRecords(const std::string& bytes);

#include "console/headless.h"
template <class F> FuzzEnd FuzzRun(F&& routine) {
  try {
    routine();
    return FuzzEnd::Returned;
  } catch (const HeadlessScriptEnd&) {
    return FuzzEnd::ScriptEnd;
  } catch (const HeadlessFatal& fatal) {
    FuzzFatalMessage = fatal.Message;
    return FuzzEnd::Fatal;
  } catch (const HeadlessExec&) {
    return FuzzEnd::Exec;
  }
}

// The real form of f read back with the real entry gives a float whose real
// form is the same text. The one exception (16 of the 2^32 floats, those
// shown as 1E+28 and 1E-38 and their negatives): where the form is a power
// of ten, the float nearest to it may lie just below it, in the decade whose
// seven digits are finer, and show as 9999999 there; that form is stable.
// Returns "" when the round trip holds, else what went wrong.
std::string FuzzRealRoundTrip(float f);
