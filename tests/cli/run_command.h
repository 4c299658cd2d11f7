#pragma once
// Runs the command line in-process, as main() would, with standard output
// and standard error caught.
#include <string>
#include <vector>

struct CommandResult {
  int Status;
  std::string Out;
  std::string Err;
};

// args without the program's name: {"export", "-o", "all.csv"}.
CommandResult RunCommandLine(const std::vector<std::string>& args);
