// Stand-ins for the shared command helpers until the command line is merged
// from its own branch, which defines them; this file goes when it comes.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/command.h"

void CommandMessage(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "parlenza: %s\n", message.c_str());
}

int UsageError(const std::string& reason) {
  CommandMessage(reason);
  std::fputs("Usage: parlenza [-C DIR] [COMMAND [ARGUMENTS]]\n", stderr);
  return 2;
}

std::string OptionProblem(int result, char** argv) {
  const std::string given = optind > 0 ? argv[optind - 1] : "";
  const bool isLong = given.compare(0, 2, "--") == 0;
  const std::string name = isLong ? given.substr(0, given.find('=')) : std::string("-") + static_cast<char>(optopt);
  if (result == ':') return "option " + name + " needs a value";
  if (isLong && optopt != 0) return "option " + name + " takes no value";
  return "unknown option " + (isLong || optopt == 0 ? given : name);
}

bool WriteStandardOutput(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
  CommandMessage(std::string("cannot write to standard output: ") + std::strerror(errno));
  return false;
}
