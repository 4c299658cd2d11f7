#include "cli/cli.h"

#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "store/filewrite.h"

namespace {

const char* const UsageText =
    "Usage: parlenza [-C DIR] [COMMAND [ARGUMENTS]]\n"
    "\n"
    "Without a command, starts the screens. The records file is Scores.Ran in\n"
    "the current directory, or in DIR.\n"
    "\n"
    "Commands:\n"
    "  export [-o FILE]         every golfer as CSV, to standard output or FILE\n"
    "  import FILE [--dry-run]  add the golfers of a CSV file; --dry-run only checks\n"
    "  check                    report problems in Scores.Ran (writes nothing)\n"
    "  handicaps [--csv]        each golfer's handicap and WHS Handicap Index\n"
    "  history KEY [--csv]      one golfer's scores in History.db, each with the\n"
    "                           index after it\n"
    "  history export [-o FILE] every score held in History.db as CSV\n"
    "  history import FILE [--dry-run]\n"
    "                           replace the held scores of the golfers in a CSV\n"
    "                           file (as history export writes it)\n"
    "  tees [--csv]             the club's tee sets\n"
    "  tees import FILE         replace the club's tee sets by those of a CSV file\n"
    "  playing --tee TEE [--course C] [--gender M|F] [--allowance PCT] [--on DATE]\n"
    "          [--csv] [KEY...] index, course and playing handicaps from a tee set\n"
    "                           (gender M and allowance 95 unless given)\n"
    "  publish DIR [--club NAME]\n"
    "                           the handicap list and each golfer's scores as a\n"
    "                           static web site in DIR, put in place whole\n"
    "  help                     this text\n"
    "\n"
    "Options:\n"
    "  -C DIR, --data DIR  use the Scores.Ran in DIR\n"
    "  -h, --help          this text\n"
    "  -V, --version       the version\n"
    "\n"
    "Exit status: 0 done, 1 a problem was found or the command failed, 2 a usage\n"
    "error, or for check a records file that cannot be read.\n";

// Where the program was started, when -C has moved it; "" otherwise.
std::string StartDirectory;

// Makes DIR the current directory; false, with the message shown, when it
// cannot be used.
bool EnterDataDirectory(const char* dir) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) {
    CommandMessage(std::string("cannot tell the current directory: ") + std::strerror(errno));
    return false;
  }
  if (chdir(dir) != 0) {
    CommandMessage(std::string("cannot use the data directory ") + dir + ": " + std::strerror(errno));
    return false;
  }
  StartDirectory = here;
  return true;
}

}  // namespace

void CommandMessage(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "parlenza: %s\n", message.c_str());
}

int UsageError(const std::string& reason) {
  CommandMessage(reason);
  std::fputs(UsageText, stderr);
  return 2;
}

int ShowUsage() {
  std::fputs(UsageText, stdout);
  return 0;
}

std::string OptionProblem(int result, char** argv) {
  const std::string given = optind > 0 ? argv[optind - 1] : "";
  const bool isLong = given.compare(0, 2, "--") == 0;
  const std::string name = isLong ? given.substr(0, given.find('=')) : std::string("-") + static_cast<char>(optopt);
  if (result == ':') return "option " + name + " needs a value";
  if (isLong && optopt != 0) return "option " + name + " takes no value";
  return "unknown option " + (isLong || optopt == 0 ? given : name);
}

std::string UserPath(const std::string& path) {
  if (StartDirectory.empty() || path.empty() || path[0] == '/') return path;
  return StartDirectory + "/" + path;
}

bool WriteStandardOutput(const std::string& text) {
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t written = 0;
    const int error = FileWriteAll(STDOUT_FILENO, text.data() + done, text.size() - done, -1, &written);
    done += written;
    if (error == 0) break;
    if (error == EAGAIN) {
      pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    CommandMessage(std::string("cannot write to standard output: ") + std::strerror(error));
    return false;
  }
  return true;
}

namespace {

}  // namespace

int CommandMain(int argc, char** argv, bool& runScreens) {
  runScreens = false;
  StartDirectory.clear();
  static const option Options[] = {{"data", required_argument, nullptr, 'C'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
  const char* dir = nullptr;
  opterr = 0;
  optind = 0;
  int c;
  while ((c = getopt_long(argc, argv, "+:C:hV", Options, nullptr)) != -1) {
    switch (c) {
      case 'C': dir = optarg; break;
      case 'h': return ShowUsage();
      case 'V': std::puts("parlenza " PARLENZA_VERSION); return 0;
      default: return UsageError(OptionProblem(c, argv));
    }
  }
  if (dir != nullptr && !EnterDataDirectory(dir)) return 2;
  if (optind >= argc) {
    runScreens = true;
    return 0;
  }
  const std::string command = argv[optind];
  char** args = argv + optind;
  const int count = argc - optind;
  // Each command parses its own options from a fresh start.
  optind = 0;
  if (command == "export") return RunExport(count, args);
  if (command == "import") return RunImport(count, args);
  if (command == "check") return RunCheck(count, args);
  if (command == "handicaps") return RunHandicaps(count, args);
  if (command == "history") return RunHistory(count, args);
  if (command == "tees") return RunTees(count, args);
  if (command == "playing") return RunPlaying(count, args);
  if (command == "publish") return RunPublish(count, args);
  if (command == "help") return ShowUsage();
  return UsageError("unknown command '" + command + "'");
}
