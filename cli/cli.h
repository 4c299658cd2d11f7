#pragma once
// The command-line side: `parlenza [OPTIONS] [COMMAND ...]`. Results go to
// standard output, messages to standard error.
#include "cli/command.h"

// Parses the options and runs the command. Sets runScreens (and returns 0)
// when no command was given, so main() starts the screens; otherwise returns
// the exit status: 0 done, 1 the command found a problem or failed, 2 a usage
// error (or, for check, a file that cannot be read).
int CommandMain(int argc, char** argv, bool& runScreens);
// After a command: standard output flushed and closed. Returns the status,
// 1 in the place of 0 (with the message shown) when standard output could
// not be written.
int FinishStandardOutput(int status);

// The entries of the table (command.h), each defined beside its Run.
extern const CommandEntry ExportCommand;
extern const CommandEntry ImportCommand;
extern const CommandEntry CheckCommand;
extern const CommandEntry HandicapsCommand;
extern const CommandEntry HistoryCommand;
extern const CommandEntry HistoryExportCommand;
extern const CommandEntry HistoryImportCommand;
extern const CommandEntry TeesCommand;
extern const CommandEntry TeesImportCommand;
extern const CommandEntry PlayingCommand;
extern const CommandEntry PublishCommand;
extern const CommandEntry HelpCommand;
extern const CommandEntry CompletionCommand;

// The commands. argv[0] is the command's name; each reads its own options
// with OptionReader.
int RunExport(int argc, char** argv);
int RunImport(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunHandicaps(int argc, char** argv);
int RunHistory(int argc, char** argv);
int RunTees(int argc, char** argv);
int RunPlaying(int argc, char** argv);
int RunHelp(int argc, char** argv);
int RunCompletion(int argc, char** argv);
int RunPublish(int argc, char** argv);
