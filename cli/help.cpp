// `parlenza help [COMMAND]`, --help and COMMAND --help: the usage text and
// each command's synopsis, summary and options, all from the table.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"

namespace {

// The last column a wrapped line may fill. Only AppendWrapped applies it, so a long usage line or
// a name in the left column can run past it.
constexpr std::size_t LineWidth = 79;
// The widest left column; a longer entry puts its text on the next line.
constexpr std::size_t ColumnCap = 26;

// The synopsis may be empty, in which case no blank follows the name, but it must not be null
// since its first character is read.
std::string SynopsisOf(const CommandEntry& entry) {
  std::string text = entry.Name;
  if (*entry.Synopsis != '\0') text += std::string(" ") + entry.Synopsis;
  return text;
}

// Four blanks take the place of "-o, " when there is no short letter, so the long names line up:
// "-o, --output FILE" above "    --csv".
std::string OptionNames(const CommandOption& o) {
  std::string text = o.Short != 0 ? std::string("-") + o.Short + ", " : "    ";
  text += std::string("--") + o.Long;
  if (o.Argument != nullptr) text += std::string(" ") + o.Argument;
  return text;
}

// text from column at, its words wrapped to lines that start at column.
void AppendWrapped(std::string& out, const std::string& text, std::size_t column, std::size_t at) {
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    // The 1 is the blank before the word. With at 70, a word of 8 ends at 79 and stays; one of 9
    // moves down. The first word of a line is never moved, so a word too long for any line is
    // still written and the loop goes on.
    if (!first && at + 1 + length > LineWidth) {
      out += '\n' + std::string(column, ' ');
      at = column;
      first = true;
    }
    if (!first) {
      out += ' ';
      ++at;
    }
    out.append(text, start, length);
    at += length;
    first = false;
    // Steps over the blank. After the last word this is one past the size, which ends the loop.
    start = end + 1;
  }
  out += '\n';
}

// Two columns, each row indented by two: the text beside its name, or
// under it when the name is wider than the column.
void AppendRows(std::string& out, const std::vector<std::pair<std::string, std::string>>& rows) {
  // Width becomes the longest name within ColumnCap; longer names are ignored so that one of them
  // cannot push all the texts to the right. With a width of 20 the texts start at column 24.
  std::size_t width = 0;
  for (const auto& [name, text] : rows) {
    if (name.size() <= ColumnCap && name.size() > width) width = name.size();
  }
  const std::size_t column = 2 + width + 2;
  for (const auto& [name, text] : rows) {
    out += "  " + name;
    // Every name within the cap is at most width long, so this holds just for names over the cap,
    // such as one of 31 characters.
    if (name.size() > width) {
      out += '\n' + std::string(column, ' ');
    } else {
      out += std::string(width - name.size() + 2, ' ');
    }
    AppendWrapped(out, text, column, column);
  }
}

// Summaries are stored in lower case without a full stop, to suit the two-column lists; a stop in
// the table would be doubled here. The cast is needed because toupper is undefined for negative
// char values.
std::string Sentence(const char* summary) {
  std::string text = summary;
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

}  // namespace

int ShowUsage() {
  std::string out =
      "Usage: parlenza [-C DIR] [COMMAND [ARGUMENTS]]\n"
      "\n"
      "Without a command, starts the screens. The records file is Scores.Ran in\n"
      "the current directory, or in DIR.\n"
      "\n"
      "Commands:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandEntry* entry : CommandTable()) {
    // A hidden command is left out of this list only; nothing here stops it from being run.
    if (!entry->Hidden) rows.emplace_back(SynopsisOf(*entry), entry->Summary);
  }
  AppendRows(out, rows);
  out += "\nOptions:\n";
  // The same vector serves both lists, so the commands must go before the options are added. Each
  // list gets its own column width.
  rows.clear();
  for (const CommandOption& o : GlobalOptions()) rows.emplace_back(OptionNames(o), o.Help);
  AppendRows(out, rows);
  out +=
      "\n"
      "A command's own options: parlenza help COMMAND, or parlenza COMMAND --help.\n"
      "\n"
      "Exit status: 0 done, 1 a problem was found or the command failed, 2 a usage\n"
      "error, or for check a records file that cannot be read.\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Takes all the entries found for one name, such as a command with several forms. One entry gets
// its summary as a sentence; several get a list with a summary for each.
int ShowCommandHelp(const std::vector<const CommandEntry*>& entries) {
  std::string out;
  for (const CommandEntry* entry : entries) {
    // Seven blanks match the width of "Usage: ", so the further forms line up under the first.
    out += (out.empty() ? "Usage: " : "       ") + std::string("parlenza [-C DIR] ") + SynopsisOf(*entry) + "\n";
  }
  std::vector<std::pair<std::string, std::string>> rows;
  if (entries.size() == 1) {
    AppendWrapped(out, Sentence(entries[0]->Summary), 0, 0);
  } else {
    out += '\n';
    for (const CommandEntry* entry : entries) rows.emplace_back(SynopsisOf(*entry), entry->Summary);
    AppendRows(out, rows);
    rows.clear();
  }
  // An option that two forms share is shown once.
  for (const CommandEntry* entry : entries) {
    for (const CommandOption& o : entry->Options) {
      bool shown = false;
      // Compares the whole left column, argument included: the same option with a differently
      // named argument gets its own row. For a shared one, the first entry's help text is kept.
      for (const auto& row : rows) shown = shown || row.first == OptionNames(o);
      if (!shown) rows.emplace_back(OptionNames(o), o.Help);
    }
  }
  // Added after the commands' own options, so it comes last and the list is never empty.
  rows.emplace_back("-h, --help", "this help");
  out += "\nOptions:\n";
  AppendRows(out, rows);
  std::fputs(out.c_str(), stdout);
  return 0;
}

int RunHelp(int argc, char** argv) {
  OptionReader options("help", argc, argv);
  // Any option at all ends the command here, with Stop choosing the exit status.
  if (const int c = options.Next(); c != -1) return options.Stop(c);
  if (optind >= argc) return ShowUsage();
  // help history export: the words name a form.
  std::string name = argv[optind];
  // Joined by single blanks to match the table's names: the words history and export become
  // "history export".
  for (int i = optind + 1; i < argc; ++i) name += std::string(" ") + argv[i];
  const std::vector<const CommandEntry*> entries = CommandEntries(name);
  if (entries.empty()) return GeneralUsageError("unknown command '" + name + "'");
  return ShowCommandHelp(entries);
}

const CommandEntry HelpCommand = {.Name = "help",
                                  .Synopsis = "[COMMAND]",
                                  .Summary = "this text, or a command's synopsis and options",
                                  .Run = RunHelp};
