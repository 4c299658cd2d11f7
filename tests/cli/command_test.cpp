// The table of commands as the user meets it: the usage text, each
// command's help however it is asked for, usage errors, and - as standard
// output.
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "harness.h"
#include "run_command.h"

namespace {

class CommandTest : public ProgramTest {};

// An empty synopsis adds no blank, so a command without arguments gives its bare name and can
// still be found right before a line end.
std::string FullSynopsis(const CommandEntry& entry) {
  return std::string(entry.Name) + (*entry.Synopsis != '\0' ? " " : "") + entry.Synopsis;
}

// The text with its wrapped lines joined again.
std::string Unwrapped(const std::string& text) {
  std::string flat;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line end and the blanks that indent the next line become one blank: "write to", a line
    // end, six blanks and "FILE" give "write to FILE". The inner loop stops on the last of those
    // blanks and the for loop steps past it.
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      flat += ' ';
    } else {
      flat += text[i];
    }
  }
  return flat;
}

// The first line longer than the 80-column terminal can show, or "".
std::string TooWide(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A line of 79 characters passes and one of 80 is returned. The size is in bytes, so a
    // character of several bytes counts more than once. A line returned here cannot be empty, so
    // "" always means that every line fits.
    if (line.size() > 79) return line;
  }
  return "";
}

TEST_F(CommandTest, TheUsageTextListsEveryCommandButTheHiddenOnes) {
  // The output of --help is checked first and then serves as the model for the other ways to ask.
  const CommandResult usage = RunCommandLine({"--help"});
  ASSERT_EQ(usage.Status, 0);
  EXPECT_EQ(usage.Err, "");
  EXPECT_EQ(usage.Out.rfind("Usage: parlenza [-C DIR] [COMMAND [ARGUMENTS]]\n", 0), 0u) << usage.Out;
  // --he stands for --help: a long option may be cut short.
  for (const std::vector<std::string>& same : {std::vector<std::string>{"-h"}, {"help"}, {"--he"}}) {
    const CommandResult r = RunCommandLine(same);
    EXPECT_EQ(r.Status, 0) << same[0];
    EXPECT_EQ(r.Out, usage.Out) << same[0];
  }
  for (const CommandEntry* entry : CommandTable()) {
    // The line end and two blanks before the text tie it to the start of a listed line, and the
    // blank or line end after it stops a match inside a longer word.
    const bool listed = usage.Out.find("\n  " + FullSynopsis(*entry) + " ") != std::string::npos ||
                        usage.Out.find("\n  " + FullSynopsis(*entry) + "\n") != std::string::npos;
    // This works both ways: a visible entry missing from the text fails, and so does a hidden one
    // that shows up.
    EXPECT_EQ(listed, !entry->Hidden) << entry->Name;
  }
  for (const CommandOption& o : GlobalOptions()) {
    EXPECT_NE(usage.Out.find(std::string("--") + o.Long), std::string::npos) << o.Long;
  }
  EXPECT_EQ(TooWide(usage.Out), "");
}

// COMMAND --help, COMMAND -h and help COMMAND: the same text on standard
// output, status 0, naming the command's forms, summaries and options.
TEST_F(CommandTest, EveryCommandShowsItsOwnHelpHoweverAsked) {
  for (const CommandEntry* entry : CommandTable()) {
    if (entry->Run == nullptr) continue;
    const std::string name = entry->Name;
    SCOPED_TRACE(name);
    const CommandResult help = RunCommandLine({name, "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    // Searching backwards from position 0 can match only at position 0, so this asks whether the
    // help begins with the usage line.
    EXPECT_EQ(help.Out.rfind("Usage: parlenza [-C DIR] " + FullSynopsis(*entry) + "\n", 0), 0u) << help.Out;
    for (const CommandEntry* part : CommandEntries(name)) {
      EXPECT_NE(help.Out.find(FullSynopsis(*part)), std::string::npos) << part->Name;
      // Past the first letter, which a lone summary has in capitals.
      EXPECT_NE(Unwrapped(help.Out).find(part->Summary + 1), std::string::npos) << part->Summary;
      for (const CommandOption& o : part->Options) {
        EXPECT_NE(help.Out.find(std::string("--") + o.Long), std::string::npos) << o.Long;
        // The help of an option may be broken over several lines, so it is looked up in the joined
        // text; the option's name is looked up in the text as printed.
        EXPECT_NE(Unwrapped(help.Out).find(o.Help), std::string::npos) << o.Help;
      }
    }
    EXPECT_NE(help.Out.find("-h, --help"), std::string::npos);
    EXPECT_EQ(TooWide(help.Out), "");
    for (const std::vector<std::string>& same : {std::vector<std::string>{name, "-h"}, {"help", name}}) {
      const CommandResult r = RunCommandLine(same);
      EXPECT_EQ(r.Status, 0) << same[0] << " " << same[1];
      EXPECT_EQ(r.Out, help.Out) << same[0] << " " << same[1];
    }
  }
}

TEST_F(CommandTest, AFormsHelpIsThatFormAlone) {
  const CommandResult form = RunCommandLine({"history", "export", "--help"});
  EXPECT_EQ(form.Status, 0);
  // The whole text is compared, so a change to the wording, the column of the descriptions or the
  // order of the options shows here.
  EXPECT_EQ(form.Out,
            "Usage: parlenza [-C DIR] history export [-o FILE]\n"
            "Every score held in History.db as CSV.\n"
            "\n"
            "Options:\n"
            "  -o, --output FILE  write to FILE instead; - is standard output\n"
            "  -h, --help         this help\n");
  EXPECT_EQ(RunCommandLine({"help", "history", "export"}).Out, form.Out);
  const CommandResult tees = RunCommandLine({"tees", "import", "--help"});
  EXPECT_EQ(tees.Status, 0);
  EXPECT_EQ(tees.Out.rfind("Usage: parlenza [-C DIR] tees import FILE\n", 0), 0u) << tees.Out;
  // The help of one form must not bring in an option it does not list itself.
  EXPECT_EQ(tees.Out.find("--csv"), std::string::npos) << tees.Out;
  EXPECT_EQ(RunCommandLine({"help", "tees", "import"}).Out, tees.Out);
}

// One line of reason, one of where to look, nothing on standard output.
TEST_F(CommandTest, AUsageErrorIsTheReasonAndWhereToLook) {
  // Args are the words after the program's name, Reason is what follows "parlenza: ", and Look is
  // the command quoted in the second line.
  struct Case {
    std::vector<std::string> Args;
    const char* Reason;
    const char* Look;
  };
  // Where to look depends on how far the words were understood: an unknown command leads to the
  // general help, a wrong option to the help of its command, and for history export that is the
  // help of history.
  const Case cases[] = {
      {{"help", "nosuch"}, "unknown command 'nosuch'", "parlenza --help"},
      {{"help", "history", "nosuch"}, "unknown command 'history nosuch'", "parlenza --help"},
      {{"help", "--frob"}, "unknown option --frob", "parlenza help --help"},
      {{"--frob"}, "unknown option --frob", "parlenza --help"},
      {{"check", "--frob"}, "unknown option --frob", "parlenza check --help"},
      {{"check", "--help=yes"}, "option --help takes no value", "parlenza check --help"},
      {{"history", "export", "--dry-run"}, "option --dry-run is not for history export", "parlenza history --help"},
      {{"completion"}, "completion needs the shell: bash", "parlenza completion --help"},
      {{"completion", "zsh"}, "completion knows only bash: 'zsh'", "parlenza completion --help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    const CommandResult r = RunCommandLine(c.Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    // Equality leaves no room for further lines: check --frob must give "parlenza: unknown option
    // --frob" and "Try 'parlenza check --help'." and nothing else.
    EXPECT_EQ(r.Err, std::string("parlenza: ") + c.Reason + "\nTry '" + c.Look + "'.\n");
  }
}

// Every command with -o FILE takes - for standard output: no file named -.
TEST_F(CommandTest, DashAsTheOutputFileIsStandardOutput) {
  WriteScoresFile({MakeGolfer("SMITH", "Smith", "John", std::vector<FixtureScore>(5, {1101, 85, 69.8f, 113.0f})),
                   MakeGolfer("ADAMS", "Adams", "Al")});
  const std::vector<std::string> commands[] = {{"export"}, {"history", "export"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.back());
    const CommandResult plain = RunCommandLine(command);
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    // Without this, an export that wrote nothing would match an equally empty one below.
    ASSERT_NE(plain.Out, "");
    // The dash is given as a separate word, joined with an equals sign, and after a shortened
    // option name.
    for (const std::vector<std::string>& dash : {std::vector<std::string>{"-o", "-"}, {"--output=-"}, {"--out", "-"}}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), dash.begin(), dash.end());
      const CommandResult r = RunCommandLine(args);
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Out, plain.Out);
      // The same output alone would not show that a file called - had been made as well.
      EXPECT_FALSE(FileExists("-"));
    }
  }
}

}  // namespace
