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
// Before each input: the records file closed, every file of the directory
// removed, the headless platform, the program state and the purge's file
// hook back at their start values.
void FuzzReset();

std::string FuzzReadFile(const char* name);
void FuzzWriteFile(const char* name, const std::string& bytes);
bool FuzzFileExists(const char* name);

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
