#pragma once
// What every command shares on its way out: usage errors and the results on
// standard output.
#include <string>

// "parlenza: reason" and the command's usage line on standard error; returns
// 2, the status of a usage error.
int CommandUsageError(const std::string& reason, const char* usage);

// Writes text to standard output and flushes it. false, with a message on
// standard error, when it cannot be written (a full disk, a closed pipe).
bool WriteStandardOutput(const std::string& text);

// The option getopt_long stopped at, for the reason of a usage error:
// "unknown option '--x'" or "option '-C' needs a value".
std::string OptionProblem(char** argv);
