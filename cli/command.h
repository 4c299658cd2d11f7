#pragma once
// What the commands share: the table of commands and their options, the
// reading of options, messages, usage errors and the paths they are given.
#include <getopt.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// One option of a command, as its --help shows it, getopt_long reads it
// and the bash completion offers it.
struct CommandOption {
  const char* Long;      // "output" for --output
  char Short;            // 'o' for -o; 0 for the long name alone
  const char* Argument;  // the value's name, nullptr for none; the completion
                         // offers files for FILE, folders for DIR and the
                         // words of "M|F"
  const char* Help;      // one line: what it does
  int Key = 0;           // what OptionReader::Next gives for a long name alone
};

// A command, or a form of one: "history export" is a form of history, read
// by history's Run. Each is defined beside its Run and listed once in
// CommandTable (cli.cpp).
struct CommandEntry {
  const char* Name;
  // What follows the name: "[-o FILE]". An operand FILE completes file
  // names, COMMAND the commands.
  const char* Synopsis = "";
  const char* Summary;  // one line, lower case first, no full stop
  std::span<const CommandOption> Options = {};
  // argv[0] is the name. None for a form, which its command's Run reads.
  int (*Run)(int argc, char** argv) = nullptr;
  bool Hidden = false;  // left out of the usage text and the completion
};

// Every command and form, in the order the usage text lists them.
std::span<const CommandEntry* const> CommandTable();
// The options before the command: -C DIR, --help, --version.
std::span<const CommandOption> GlobalOptions();
// The entries a name stands for: the command and its forms ("history"), or
// the one form ("history export"); none for a name not in the table.
std::vector<const CommandEntry*> CommandEntries(const std::string& name);

// getopt_long over a command's options: those of its entries (history's
// are those of history, history export and history import) and -h/--help.
// Options and operands may be mixed, -- ends the options, a long name may
// be shortened while it is unambiguous.
class OptionReader {
 public:
  OptionReader(const std::string& command, int argc, char** argv);
  // The next option: its Short, or its Key for a long name alone (optarg
  // its value); 'h' for --help; '?' or ':' for a problem; -1 after the last,
  // optind then being the first operand.
  int Next();
  // What the command returns for an option that Next gave and the command
  // does not read itself: its help for --help (status 0), a usage error
  // for anything else (status 2).
  int Stop(int key) const;

 private:
  std::string Command;
  int Argc;
  char** Argv;
  std::string Shorts;
  std::vector<option> Longs;
};

// "parlenza: " and the message, on standard error.
void CommandMessage(const std::string& message);
// The reason on one line and then Try 'parlenza COMMAND --help'. (for the
// command being run), on standard error. Returns 2, the status of a usage
// error.
int UsageError(const std::string& reason);
// The same, pointing at parlenza --help.
int GeneralUsageError(const std::string& reason);
// The usage text, from the table, on standard output. Returns 0.
int ShowUsage();
// The synopses, summaries and options of the entries a name stands for, on
// standard output. Returns 0.
int ShowCommandHelp(const std::vector<const CommandEntry*>& entries);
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
// The name of standard output where a command takes -o FILE.
inline bool IsStandardOutputName(const std::string& path) { return path == "-"; }
