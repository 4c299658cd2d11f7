/*
 * Gives commands one wording and one exit status for failure; the option text relies on
 * getopt_long's globals from the latest scan.
 */
#include "cli/output.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int CommandUsageError(const std::string& reason, const char* usage) {
  std::fprintf(stderr, "parlenza: %s\nUsage: %s\n", reason.c_str(), usage);
  return 2;
}

bool WriteStandardOutput(const std::string& text) {
  // Cleared so that a failure setting no errno reads "write failed", not some earlier error.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0) return true;
  const int error = errno;
  std::fprintf(stderr, "parlenza: cannot write the output: %s\n",
               error != 0 ? std::strerror(error) : "write failed");
  return false;
}

std::string OptionProblem(char** argv) {
  // getopt_long has moved optind past the option it refused.
  const char* given = optind > 0 ? argv[optind - 1] : "";
  // A long option refused for its value, as in --csv=1, can set optopt too, hence the second-dash
  // test.
  if (optopt != 0 && given[0] == '-' && given[1] != '-') {
    return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  }
  return std::string("unknown option '") + given + "'";
}
