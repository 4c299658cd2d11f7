// `parlenza completion bash`: the bash completion script, written from the
// table, so a new command or option is offered as soon as it is listed.
// The build writes it beside the program and installs it.
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"

namespace {

// Turns the command table into a bash completion script and prints it. A pass over the entries
// that are not hidden collects lines for shell case statements, keyed by command and form, or by
// command alone for option values; a second pass gathers the form words of each command.
// CompletionScript wraps these lines in the shell functions that the fixed _parlenza function
// calls, so function names, keys and kind words (file, dir, command, words, any) must agree on
// both sides. The finished script works from its own text and does not run the program while
// completing.
const char* const ScriptStart = R"(# bash completion for parlenza, written by `parlenza completion bash` from
# the program's own table of commands and options.

)";

// The scan of the words before the cursor, the same for every table.
const char* const ScriptEnd = R"(
_parlenza() {
    local cur=${COMP_WORDS[COMP_CWORD]} command= form= operands=0 value= ended= word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $value ]]; then
            # The option's value; --output=FILE comes as --output, = and FILE.
            [[ $word == = ]] || value=
            continue
        fi
        if [[ -z $ended && $word == -?* ]]; then
            if [[ $word == -- ]]; then ended=1; else value=$(_parlenza_value "$command" "$word"); fi
            continue
        fi
        if [[ -z $command ]]; then
            command=$word
        elif [[ -z $form && $operands == 0 && " $(_parlenza_forms "$command") " == *" $word "* ]]; then
            form=$word
        else
            operands=$((operands + 1))
        fi
    done
    [[ $cur == = && -n $value ]] && cur=
    local words= kind=$value
    if [[ -z $kind ]]; then
        if [[ -z $ended && $cur == -* ]]; then
            words=$(_parlenza_options "$command" "$form")
        elif [[ -z $command ]]; then
            words=$_parlenza_commands
        else
            [[ -z $form && $operands == 0 ]] && words=$(_parlenza_forms "$command")
            kind=$(_parlenza_operands "$command" "$form")
        fi
    fi
    COMPREPLY=()
    case $kind in
        file) mapfile -t COMPREPLY < <(compgen -f -- "$cur"); compopt -o filenames 2>/dev/null ;;
        dir) mapfile -t COMPREPLY < <(compgen -d -- "$cur"); compopt -o filenames 2>/dev/null ;;
        command) words="$words $_parlenza_commands" ;;
        words\ *) words="$words ${kind#words }" ;;
    esac
    [[ -n ${words// /} ]] && COMPREPLY+=($(compgen -W "$words" -- "$cur"))
    return 0
}
complete -F _parlenza parlenza
)";

std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }
// "history export" gives "export"; a plain "history" gives "", which is how callers tell a command
// from a form.
std::string FormWord(const std::string& name) {
  const std::size_t space = name.find(' ');
  return space == std::string::npos ? "" : name.substr(space + 1);
}

// Joins the option words of several entries into one blank-separated list. Forms may share an
// option, so each long name is taken once, with the short letter of the entry that lists it first.
std::string OptionWords(const std::vector<const CommandEntry*>& entries) {
  std::string words;
  std::vector<std::string> seen;
  for (const CommandEntry* entry : entries) {
    for (const CommandOption& o : entry->Options) {
      const std::string name = std::string("--") + o.Long;
      bool known = false;
      for (const std::string& s : seen) known = known || s == name;
      if (known) continue;
      seen.push_back(name);
      if (o.Short != 0) words += std::string("-") + o.Short + " ";
      words += name + " ";
    }
  }
  // OptionReader adds help to every command by itself, so it is appended here rather than looked
  // for in the entries.
  return words + "-h --help";
}

// What the completion offers for an option's value.
std::string ValueKind(const CommandOption& o) {
  // o.Argument must not be null here, as a std::string cannot be made from nullptr;
  // AppendValueCase returns before calling for such an option.
  const std::string argument = o.Argument;
  if (argument == "FILE") return "file";
  if (argument == "DIR") return "dir";
  if (argument.find('|') != std::string::npos) {
    std::string words = "words";
    std::size_t start = 0;
    // For "M|F" the loop adds "M" and moves start to 2, then the return adds the rest, giving
    // "words M F". The script strips the leading "words " and offers what remains.
    for (std::size_t bar; (bar = argument.find('|', start)) != std::string::npos; start = bar + 1) {
      words += " " + argument.substr(start, bar - start);
    }
    return words + " " + argument.substr(start);
  }
  // Must not be empty: the script takes an empty answer to mean the option has no value, and would
  // then read the value as a command, form or operand.
  return "any";
}

// The case line of one option's value: "export/-o|export/--output) echo file ;;".
void AppendValueCase(std::string& out, const std::string& command, const CommandOption& o) {
  if (o.Argument == nullptr) return;
  out += "        ";
  // Both spellings share one case line. For the global options command is "", so -C gives
  // "/-C|/--data", the key the script forms while it has seen no command yet.
  if (o.Short != 0) out += command + "/-" + o.Short + "|";
  out += command + "/--" + o.Long + ") echo \"" + ValueKind(o) + "\" ;;\n";
}

// The operands a synopsis names, past the options and their values:
// "FILE [--dry-run]" gives file, "[COMMAND]" command.
std::string OperandKind(const CommandEntry& entry) {
  std::string synopsis = entry.Synopsis;
  // Brackets and dots become blanks, so "[-o FILE]" splits into -o and FILE; the empty words
  // between blanks are skipped below.
  for (char& c : synopsis) {
    if (c == '[' || c == ']' || c == '.') c = ' ';
  }
  bool valueNext = false;
  std::size_t start = 0;
  while (start < synopsis.size()) {
    std::size_t end = synopsis.find(' ', start);
    if (end == std::string::npos) end = synopsis.size();
    const std::string word = synopsis.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (valueNext) {
      valueNext = false;
      continue;
    }
    if (word[0] == '-') {
      // An option is looked up to learn whether it takes a value. In "[-o FILE]" the FILE after -o
      // is then skipped and not mistaken for an operand.
      for (const CommandOption& o : entry.Options) {
        const bool named = word == std::string("--") + o.Long || (o.Short != 0 && word == std::string("-") + o.Short);
        valueNext = valueNext || (o.Argument != nullptr && named);
      }
      continue;
    }
    if (word == "FILE") return "file";
    if (word == "COMMAND") return "command";
  }
  return "";
}

std::string CompletionScript() {
  std::string commands, forms, options, values, operands;
  std::vector<std::string> firsts;
  for (const CommandEntry* entry : CommandTable()) {
    // Keeps a hidden entry from getting its own lines, and a hidden command out of firsts and so
    // out of the forms.
    if (entry->Hidden) continue;
    const std::string first = FirstWord(entry->Name);
    const std::string form = FormWord(entry->Name);
    if (form.empty()) {
      firsts.push_back(first);
      commands += (commands.empty() ? "" : " ") + first;
      // The key "history/" has an empty form part. Before a form is typed, the options of the
      // command and its forms are all offered, as OptionReader accepts them all.
      options += "        " + first + "/) echo \"" + OptionWords(CommandEntries(first)) + "\" ;;\n";
      // Values are keyed by command without form, since the script asks with the command only. An
      // option shared by two forms gives two lines with the same pattern; bash runs the first that
      // matches.
      for (const CommandEntry* e : CommandEntries(first)) {
        for (const CommandOption& o : e->Options) AppendValueCase(values, first, o);
      }
    } else {
      // Once the form is known, only that form's own options are offered.
      options += "        " + first + "/" + form + ") echo \"" + OptionWords({entry}) + "\" ;;\n";
    }
    const std::string kind = OperandKind(*entry);
    if (!kind.empty()) operands += "        " + first + "/" + form + ") echo " + kind + " ;;\n";
  }
  // A command without forms gets no line, so _parlenza_forms prints nothing for it and its next
  // word counts as an operand.
  for (const std::string& first : firsts) {
    std::string words;
    for (const CommandEntry* e : CommandEntries(first)) {
      const std::string form = FormWord(e->Name);
      if (!form.empty() && !e->Hidden) words += (words.empty() ? "" : " ") + form;
    }
    if (!words.empty()) forms += "        " + first + ") echo \"" + words + "\" ;;\n";
  }
  for (const CommandOption& o : GlobalOptions()) AppendValueCase(values, "", o);

  std::string out = ScriptStart;
  out += "_parlenza_commands=\"" + commands + "\"\n\n";
  out += "# The words after command $1 that name its forms.\n_parlenza_forms() {\n    case $1 in\n" + forms +
         "    esac\n}\n\n";
  std::string globalWords;
  for (const CommandOption& o : GlobalOptions()) {
    if (o.Short != 0) globalWords += std::string("-") + o.Short + " ";
    globalWords += std::string("--") + o.Long + " ";
  }
  // Drops the blank after the last word; this needs at least one global option, as pop_back on an
  // empty string is undefined.
  globalWords.pop_back();
  out += "# The options of command $1 in form $2, or those before the command.\n"
         "_parlenza_options() {\n    case \"$1/$2\" in\n        /) echo \"" +
         globalWords + "\" ;;\n" + options + "    esac\n}\n\n";
  out += "# What option $2 of command $1 takes: file, dir, \"words\" and the words it\n"
         "# may be, or any; nothing for an option that takes no value.\n"
         "_parlenza_value() {\n    case \"$1/$2\" in\n" +
         values + "    esac\n}\n\n";
  out += "# What the operands of command $1 in form $2 are: file or command.\n"
         "_parlenza_operands() {\n    case \"$1/$2\" in\n" +
         operands + "    esac\n}\n";
  return out + ScriptEnd;
}

}  // namespace

int RunCompletion(int argc, char** argv) {
  OptionReader options("completion", argc, argv);
  // The command has no options of its own, so whatever Next returns but -1 is help or a usage
  // error, and Stop settles both. After -1, optind is at the first operand.
  if (const int c = options.Next(); c != -1) return options.Stop(c);
  if (optind >= argc) return UsageError("completion needs the shell: bash");
  if (std::strcmp(argv[optind], "bash") != 0) {
    return UsageError(std::string("completion knows only bash: '") + argv[optind] + "'");
  }
  if (argc - optind > 1) return UsageError(std::string("completion takes one shell; '") + argv[optind + 1] + "' is one too many");
  return WriteStandardOutput(CompletionScript()) ? 0 : 1;
}

// Hidden keeps the command out of the script it prints, yet CommandMain still runs it, since it
// looks at Name and Run alone.
const CommandEntry CompletionCommand = {.Name = "completion",
                                        .Synopsis = "bash",
                                        .Summary = "the bash completion script, written from this table",
                                        .Run = RunCompletion,
                                        .Hidden = true};
