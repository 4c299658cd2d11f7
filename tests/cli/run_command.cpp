/*
 * Runs CommandMain in this process with descriptors 1 and 2 pointed at two temporary files, then
 * puts them back and returns the files' text with the status.
 */
#include "run_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace {

std::string TakeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::remove(path.c_str());
  return s.str();
}

}  // namespace

CommandResult RunCommandLine(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"parlenza"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Caught in files outside the test's directory, which -C may leave.
  const std::string stem = "/tmp/parlenza-cli-" + std::to_string(getpid());
  const std::string outPath = stem + ".out", errPath = stem + ".err";
  // Text still in the stdio buffers belongs to the caller; flushing it now keeps it out of the
  // capture.
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  // Flushes before switching back, so that the command's last buffered text still lands in the
  // files.
  const auto restore = [&] {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
  };
  bool runScreens = false;
  CommandResult result;
  try {
    result.Status = CommandMain(static_cast<int>(words.size()), argv.data(), runScreens);
  } catch (...) {
    // Output must be restored even when the command throws, or the test's failure report would go
    // into the file.
    restore();
    throw;
  }
  restore();
  result.Out = TakeFile(outPath);
  result.Err = TakeFile(errPath);
  return result;
}
