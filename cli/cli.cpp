#include "cli/cli.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cli/command.h"
#include "console/platform.h"
#include "files/files.h"
#include "store/record.h"

namespace {

// The commands and their forms, in the order of the usage text. A new
// command is its file, with its entry beside its Run, and one line here.
const CommandEntry* const Table[] = {
    &ExportCommand,  &ImportCommand,        &CheckCommand,         &HandicapsCommand,
    &HistoryCommand, &HistoryExportCommand, &HistoryImportCommand, &TeesCommand,
    &TeesImportCommand, &PlayingCommand,    &PublishCommand,       &HelpCommand,
    &CompletionCommand,
};

const CommandOption Global[] = {
    {"data", 'C', "DIR", "use the Scores.Ran in DIR"},
    {"help", 'h', nullptr, "this text"},
    {"version", 'V', nullptr, "the version"},
};

const CommandOption HelpOption = {"help", 'h', nullptr, "this help"};

// Where the program was started, when -C has moved it; "" otherwise.
std::string StartDirectory;
// The command being run, named by its usage errors; "" before one.
std::string CurrentCommand;
// Set once a failure to write standard output has been told.
bool StandardOutputTold = false;

// Makes DIR the current directory; false, with the message shown, when it
// cannot be used.
bool EnterDataDirectory(const char* dir) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) {
    CommandMessage(std::string("cannot tell the current directory: ") + SystemReason(errno));
    return false;
  }
  if (chdir(dir) != 0) {
    CommandMessage(std::string("cannot use the data directory ") + dir + ": " + SystemReason(errno));
    return false;
  }
  StartDirectory = here;
  return true;
}

void AddOption(std::string& shorts, std::vector<option>& longs, const CommandOption& o) {
  for (const option& known : longs) {
    if (std::strcmp(known.name, o.Long) == 0) return;
  }
  const int has = o.Argument != nullptr ? required_argument : no_argument;
  if (o.Short != 0) {
    shorts += o.Short;
    if (has == required_argument) shorts += ':';
  }
  longs.push_back({o.Long, has, nullptr, o.Short != 0 ? o.Short : o.Key});
}

// error 0: the reason is no longer known.
void TellOutputFailure(int error) {
  if (StandardOutputTold) return;
  StandardOutputTold = true;
  CommandMessage(std::string("cannot write to standard output") + (error != 0 ? ": " : "") +
                 (error != 0 ? SystemReason(error) : std::string()));
}

}  // namespace

std::span<const CommandEntry* const> CommandTable() { return Table; }

std::span<const CommandOption> GlobalOptions() { return Global; }

std::vector<const CommandEntry*> CommandEntries(const std::string& name) {
  std::vector<const CommandEntry*> found;
  for (const CommandEntry* entry : Table) {
    const std::string n = entry->Name;
    if (n == name || n.compare(0, name.size() + 1, name + " ") == 0) found.push_back(entry);
  }
  return found;
}

OptionReader::OptionReader(const std::string& command, int argc, char** argv)
    : Command(command), Argc(argc), Argv(argv), Shorts(":") {
  const std::vector<const CommandEntry*> entries = CommandEntries(command);
  // A name not in the table is the program's own mistake.
  if (entries.empty()) PlatformFatal("no command " + command + " in the table of commands");
  for (const CommandEntry* entry : entries) {
    for (const CommandOption& o : entry->Options) AddOption(Shorts, Longs, o);
  }
  AddOption(Shorts, Longs, HelpOption);
  Longs.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  optind = 0;
}

int OptionReader::Next() { return getopt_long(Argc, Argv, Shorts.c_str(), Longs.data(), nullptr); }

int OptionReader::Stop(int key) const {
  if (key != 'h') return UsageError(OptionProblem(key, Argv));
  // history export --help: the form named among the words, else them all.
  for (int i = 1; i < Argc; ++i) {
    const std::vector<const CommandEntry*> form = CommandEntries(Command + " " + Argv[i]);
    if (Argv[i][0] != '-' && form.size() == 1) return ShowCommandHelp(form);
  }
  return ShowCommandHelp(CommandEntries(Command));
}

void CommandMessage(const std::string& message) {
  std::fflush(stdout);
  // Whole, in one write: a zero byte in it does not end it.
  const std::string line = "parlenza: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(const std::string& reason) {
  CommandMessage(reason);
  std::fprintf(stderr, "Try 'parlenza %s%s--help'.\n", CurrentCommand.c_str(), CurrentCommand.empty() ? "" : " ");
  return 2;
}

int GeneralUsageError(const std::string& reason) {
  CurrentCommand.clear();
  return UsageError(reason);
}

// Must be called before getopt runs again, because it reads optind and optopt as the failed call
// left them.
std::string OptionProblem(int result, char** argv) {
  const std::string given = optind > 0 ? argv[optind - 1] : "";
  const bool isLong = given.compare(0, 2, "--") == 0;
  // A long option is cut at its "=", so "--help=yes" is named "--help". A short one is named from
  // optopt, since it may sit in a group such as "-hx".
  const std::string name = isLong ? given.substr(0, given.find('=')) : std::string("-") + static_cast<char>(optopt);
  if (result == ':') return "option " + name + " needs a value";
  // For a known long option given an unwanted value, getopt sets optopt to the option's letter;
  // for an unknown one it is 0.
  if (isLong && optopt != 0) return "option " + name + " takes no value";
  return "unknown option " + (isLong || optopt == 0 ? given : name);
}

std::string UserPath(const std::string& path) {
  // An empty path stays empty; joined to the directory it would name the directory itself.
  if (StartDirectory.empty() || path.empty() || path[0] == '/') return path;
  return StartDirectory + "/" + path;
}

int WriteAllWaiting(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t written = 0;
    const int error = FileWriteAll(fd, data + done, size - done, -1, &written);
    done += written;
    if (error == 0) break;
    if (error != EAGAIN) return error;
    pollfd out = {fd, POLLOUT, 0};
    poll(&out, 1, -1);
  }
  return 0;
}

bool WriteStandardOutput(const std::string& text) {
  std::fflush(stdout);
  const int error = WriteAllWaiting(STDOUT_FILENO, text.data(), text.size());
  if (error == 0) return true;
  TellOutputFailure(error);
  return false;
}

int FinishStandardOutput(int status) {
  // What is still buffered, and a device that takes bytes but fails them at
  // the close (a full disk over NFS), fail here.
  const bool failedBefore = std::ferror(stdout) != 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (failedBefore || !closed) {
    // errno is the close's; a buffer that failed before may have lost it.
    TellOutputFailure(closed ? 0 : errno);
    return status == 0 ? 1 : status;
  }
  return status;
}

int CommandMain(int argc, char** argv, bool& runScreens) {
  runScreens = false;
  StartDirectory.clear();
  PlatformFatalPrefix("");
  CurrentCommand.clear();
  StandardOutputTold = false;
  std::string shorts = "+:";
  std::vector<option> longs;
  for (const CommandOption& o : Global) AddOption(shorts, longs, o);
  longs.push_back({nullptr, 0, nullptr, 0});
  const char* dir = nullptr;
  opterr = 0;
  optind = 0;
  int c;
  while ((c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1) {
    switch (c) {
      case 'C': dir = optarg; break;
      case 'h': return ShowUsage();
      case 'V': std::puts("parlenza " PARLENZA_VERSION); return 0;
      default: return GeneralUsageError(OptionProblem(c, argv));
    }
  }
  if (dir != nullptr && !EnterDataDirectory(dir)) return 2;
  if (optind >= argc) {
    runScreens = true;
    return 0;
  }
  const int first = optind;
  const std::string command = argv[first];
  for (const CommandEntry* entry : Table) {
    if (entry->Run == nullptr || command != entry->Name) continue;
    CurrentCommand = entry->Name;
    // Each command reads its own options from a fresh start.
    optind = 0;
    // A failure that stops the program is a command's message like any other.
    PlatformFatalPrefix("parlenza: ");
    try {
      return entry->Run(argc - first, argv + first);
    } catch (const std::bad_alloc&) {
      // The last resort: each command keeps within a bound of its own. Taken
      // before a write begins, as memory runs out in the reading, the records
      // are as they were.
      CloseScoresFileUnlessWritten();
      CommandMessage(command + " stopped: there is not enough memory for it");
      return 1;
    }
  }
  return GeneralUsageError("unknown command '" + command + "'");
}
