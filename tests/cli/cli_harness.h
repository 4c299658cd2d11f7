#pragma once
// Running a command in-process, as the command line would after its own
// options: argv[0] is the command's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CommandResult {
  int Status;
  std::string Out;
  std::string Err;
};

template <class Command>
CommandResult RunInProcess(Command command, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = command(static_cast<int>(args.size()), argv.data());
  CommandResult result{status, ::testing::internal::GetCapturedStdout(),
                       ::testing::internal::GetCapturedStderr()};
  return result;
}
