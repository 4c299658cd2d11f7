// Stand-in until the command line is merged from its own branch, whose
// runner goes through CommandMain: here the command is called directly.
#include "run_command.h"

#include <gtest/gtest.h>
#include <getopt.h>

#include "cli/cli.h"

CommandResult RunCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int count = static_cast<int>(words.size());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  optind = 0;
  int status = 2;
  if (args.at(0) == "check") status = RunCheck(count, argv.data());
  else if (args.at(0) == "handicaps") status = RunHandicaps(count, argv.data());
  CommandResult result;
  result.Status = status;
  result.Out = ::testing::internal::GetCapturedStdout();
  result.Err = ::testing::internal::GetCapturedStderr();
  return result;
}
