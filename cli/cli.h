#pragma once
// The command-line side: `parlenza [OPTIONS] [COMMAND ...]`. Results go to
// standard output, messages to standard error.

// Parses the options and runs the command. Sets runScreens (and returns 0)
// when no command was given, so main() starts the screens; otherwise returns
// the exit status: 0 done, 1 the command found a problem or failed, 2 a usage
// error (or, for check, a file that cannot be read).
int CommandMain(int argc, char** argv, bool& runScreens);

// The commands. argv[0] is the command's name; each parses its own options.
int RunExport(int argc, char** argv);
int RunImport(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunHandicaps(int argc, char** argv);
int RunHistory(int argc, char** argv);
int RunTees(int argc, char** argv);
int RunPlaying(int argc, char** argv);
int RunPublish(int argc, char** argv);
