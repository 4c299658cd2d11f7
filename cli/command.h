#pragma once
// What the commands share: their messages, usage errors, option errors and
// the paths they are given.
#include <cstddef>
#include <string>

// "parlenza: " and the message, on standard error.
void CommandMessage(const std::string& message);
// The reason on one line and then the usage, on standard error. Returns 2,
// the status of a usage error.
int UsageError(const std::string& reason);
// The usage on standard output. Returns 0.
int ShowUsage();
// The reason for getopt_long's '?' (unknown option) or ':' (missing value),
// read from optopt and optind; the option strings start with ':' so the two
// can be told apart.
std::string OptionProblem(int result, char** argv);
// A file named on the command line, as seen from the directory the program
// was started in: -C DIR moves the records file, not the user's own files.
std::string UserPath(const std::string& path);
// Writes all of text to standard output (waiting when it is a full pipe).
// false, with the message shown, when it cannot.
bool WriteStandardOutput(const std::string& text);
// Writes all size bytes to fd, waiting for room when it is a full
// non-blocking pipe. 0 or the errno.
int WriteAllWaiting(int fd, const char* data, std::size_t size);
