// `parlenza playing --tee TEE [--course C] [--gender M|F] [--allowance PCT]
// [--on DATE] [--csv] [KEY...]`: what each golfer plays off from a tee set:
// the index of the score history, the course handicap and the playing
// handicap (handicap/playing.h), every golfer in key-name order or the
// golfers named, in the order named.
#include <getopt.h>

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "cli/records.h"
#include "cli/table.h"
#include "console/forms.h"
#include "handicap/calendar.h"
#include "handicap/playing.h"
#include "store/history.h"
#include "store/record.h"

namespace {

// Without --allowance: the Appendix C allowance for individual stroke play.
constexpr int DefaultAllowance = 95;

// Shown for a golfer without an index.
constexpr const char* NoIndexMark = "-";

// The tee set chosen, its numbers read.
struct PlayingTee {
  // Copied out of the list ChooseTee searches, so it doesn't depend on that list. The heading
  // prints its rating and slope text as held.
  HistoryTee Row;
  // Read from the text in Row once, by ChooseTee; StrokesOf calculates with these.
  TypedDecimal Slope, Rating;
};

bool SameName(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// The tee set of the options; false with the reason in failure.
bool ChooseTee(const std::vector<HistoryTee>& tees, const std::string& teeName, const std::string* course,
               char gender, PlayingTee& chosen, std::string& failure) {
  if (tees.empty()) {
    failure = std::string("no tee sets in ") + HistoryFileName + ": parlenza tees import FILE brings them in";
    return false;
  }
  // Filled before the course is looked at, so a tee held nowhere and a tee held only on other
  // courses get different messages.
  std::vector<std::string> courses;       // holding the tee, each once
  const HistoryTee* onCourse = nullptr;   // the first of the tee on the course
  const HistoryTee* found = nullptr;
  for (const HistoryTee& tee : tees) {
    if (!SameName(tee.Tee, teeName)) continue;
    bool listed = false;
    // A course has a row for each tee and gender, so its name comes up repeatedly; the first
    // spelling met is the one shown.
    for (const std::string& c : courses) listed = listed || SameName(c, tee.Course);
    if (!listed) courses.push_back(tee.Course);
    if (course != nullptr && !SameName(tee.Course, *course)) continue;
    if (onCourse == nullptr) onCourse = &tee;
    // Kept apart from onCourse: when the tee is on the course but only for the other gender,
    // onCourse is set and found stays null, and the message can say so.
    if (tee.Gender == gender && found == nullptr) found = &tee;
  }
  if (courses.empty()) {
    failure = "no tee '" + teeName + "' in " + HistoryFileName + " (parlenza tees lists them)";
    return false;
  }
  // Counted over every gender: a tee on two courses needs --course even when only one of them has
  // a row for the gender asked for.
  if (course == nullptr && courses.size() > 1) {
    std::string names;
    for (const std::string& c : courses) names += (names.empty() ? "" : ", ") + c;
    failure = "the tee '" + teeName + "' is on more than one course (" + names + "): name one with --course";
    return false;
  }
  // Only reached with course given: without it the first row of the tee would have set onCourse.
  // So *course is not a null dereference here.
  if (onCourse == nullptr) {
    failure = "no tee '" + teeName + "' on the course '" + *course + "'";
    return false;
  }
  if (found == nullptr) {
    failure = "the " + onCourse->Tee + " tee of " + onCourse->Course + " has no tee set for gender " + gender;
    return false;
  }
  chosen.Row = *found;
  // chosen.Row is already set when this fails, so chosen is to be used only after a return of
  // true.
  if (!ReadTypedDecimal(found->Slope, chosen.Slope) || !ReadTypedDecimal(found->Rating, chosen.Rating)) {
    failure = std::string(HistoryFileName) + " holds a tee set whose rating or slope is not a decimal number: '" +
              found->Rating + "', '" + found->Slope + "'";
    return false;
  }
  return true;
}

// A whole percent from 1 to 100, "85" or "85%".
bool ReadAllowance(std::string_view text, int& allowance) {
  // One sign only: "85%%" becomes "85%", and the reading below then stops short of the end.
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  const char* last = text.data() + text.size();
  const auto read = std::from_chars(text.data(), last, allowance);
  // read.ptr == last refuses text after the digits, as in "85.5"; a number too large for an int
  // fails on read.ec, and "0" or "-5" on the range. allowance may have been overwritten even when
  // the result is false.
  return !text.empty() && read.ec == std::errc() && read.ptr == last && allowance >= 1 && allowance <= FullAllowance;
}

// The record number of each key named, in the order named; false, with
// each unknown key reported, when any is not in the file.
bool NamedGolfers(const ScoresFileBytes& file, const std::vector<int>& order, const std::vector<std::string>& keys,
                  std::vector<int>& numbers) {
  std::unordered_map<std::string, int> byKey;
  byKey.reserve(order.size());
  for (int number : order) {
    // Taken from the record's raw bytes at the field's full width, without decoding the record;
    // the padding is trimmed off on the next line.
    std::string key(reinterpret_cast<const char*>(file.Record(number)) + OffKeyName, sizeof GolferRecord{}.KeyName);
    byKey.emplace(TrimRight(key), number);   // of a key name held twice, the first in key-name order
  }
  bool all = true;
  for (const std::string& typed : keys) {
    std::string bytes, reason;
    // The file's keys are code page 437 bytes, so the typed key is converted before it is
    // upper-cased and trimmed for the lookup. One that cannot be converted is reported as an
    // unknown golfer, and reason is not shown.
    const bool readable = CsvToCp437(typed, bytes, reason);
    const auto it = readable ? byKey.find(TrimRight(UpperCase(bytes))) : byKey.end();
    if (it == byKey.end()) {
      CommandMessage("no golfer " + TrimRight(UpperCase(typed)) + " in " + ScoresFileName);
      // The loop goes on, so one run names every unknown key.
      all = false;
      continue;
    }
    // A key typed twice gives two lines in the output.
    numbers.push_back(it->second);
  }
  return all;
}

// The two numbers mean something only when Has is true; otherwise a mark or an empty field is
// written, not their 0.
struct Strokes {
  bool Has = false;
  int Course = 0, Playing = 0;
};

Strokes StrokesOf(const HistoryIndex& index, const PlayingTee& tee, int allowance) {
  Strokes s;
  // PlayingHandicaps is called only when there is an index. Has is also false when it returns
  // false, so a line may show an index but no handicaps.
  s.Has = index.HasIndex &&
          PlayingHandicaps(index.Index, tee.Slope, tee.Rating, tee.Row.Par, allowance, s.Course, s.Playing);
  return s;
}

// KEY NAME (20)  LAST NAME (15) FIRST NAME (10)  index  course  playing
std::string PlayingLine(const GolferRecord& record, const HistoryIndex& index, const Strokes& strokes) {
  std::string line;
  AppendNameColumns(line, record);
  line += "  ";
  // The widths 5, 6 and 7 are those of INDEX, COURSE and PLAYING in PlayingHeading, with the same
  // two blanks before each; change them together.
  AppendRight(line, index.HasIndex ? TenthsText(index.Index) : NoIndexMark, 5);
  line += "  ";
  AppendRight(line, strokes.Has ? StrokesText(strokes.Course) : NoIndexMark, 6);
  line += "  ";
  AppendRight(line, strokes.Has ? StrokesText(strokes.Playing) : NoIndexMark, 7);
  return line + "\n";
}

std::string PlayingCsvLine(const GolferRecord& record, const HistoryIndex& index, const Strokes& strokes) {
  std::string line;
  AppendNameCsvFields(line, record);
  // A missing value is an empty field here, not the "-" of the table, and its comma is still
  // written, so each row keeps the header's six columns.
  if (index.HasIndex) line += TenthsText(index.Index);
  line += ',';
  if (strokes.Has) line += StrokesText(strokes.Course);
  line += ',';
  if (strokes.Has) line += StrokesText(strokes.Playing);
  return line + CsvLineEnd;
}

// The two lines above the table: the tee set and where the index is from.
std::string PlayingHeading(const PlayingTee& tee, int allowance, const std::string& on) {
  const HistoryTee& t = tee.Row;
  std::string text = t.Course + ", " + t.Tee + " (" + t.Gender + "): par " + std::to_string(t.Par) + ", rating " +
                     t.Rating + ", slope " + t.Slope + "; allowance " + std::to_string(allowance) + "%; " +
                     (on.empty() ? "index after every score held" : "index in effect on " + on) + "\n";
  std::string names;
  // 22 and 16 are the 20 and 15 characters of the name columns with the blanks after them.
  AppendLeft(names, "KEY NAME", 22);
  AppendLeft(names, "LAST NAME", 16);
  AppendLeft(names, "FIRST NAME", 10);
  return text + names + "  INDEX  COURSE  PLAYING\n";
}

}  // namespace

// Works in the order options, tee set, records, indexes, golfers, and forms the whole output
// before writing it, so a failure on the way leaves standard output empty. A failure after the
// options are read returns 1.
int RunPlaying(int argc, char** argv) {
  std::string teeName, courseName, on;
  bool hasTee = false, hasCourse = false, csv = false;
  char gender = 'M';
  int allowance = DefaultAllowance;
  // Set only along with on; an empty on means no date was asked for.
  int day = 0;
  OptionReader options("playing", argc, argv);
  for (int c; (c = options.Next()) != -1;) {
    if (c == 't') {
      teeName = optarg;
      hasTee = true;
    } else if (c == 'c') {
      courseName = optarg;
      hasCourse = true;
    } else if (c == 'g') {
      const std::string g = UpperCase(optarg);
      // The whole value is compared, so "f" is taken but "female" is refused.
      if (g != "M" && g != "F") return UsageError(std::string("--gender takes M or F: '") + optarg + "'");
      gender = g[0];
    } else if (c == 'a') {
      if (!ReadAllowance(optarg, allowance)) {
        return UsageError(std::string("--allowance takes a whole percent from 1 to 100: '") + optarg + "'");
      }
    } else if (c == 'o') {
      if (!ParseIsoDate(optarg, day)) return UsageError(std::string("--on takes a date as YYYY-MM-DD: '") + optarg + "'");
      on = optarg;
    } else if (c == 'v') {
      csv = true;
    } else {
      return options.Stop(c);
    }
  }
  // hasTee, not an empty teeName, tells that the option is absent.
  if (!hasTee) return UsageError("playing needs the tee: --tee TEE");
  // optind points at the first key only once the loop above has read every option.
  const std::vector<std::string> keys(argv + optind, argv + argc);

  std::vector<HistoryTee> tees;
  PlayingTee tee;
  std::string failure;
  if (!HistoryTees(tees, failure) ||
      !ChooseTee(tees, teeName, hasCourse ? &courseName : nullptr, gender, tee, failure)) {
    CommandMessage(failure);
    return 1;
  }
  ScoresFileBytes file;
  std::unordered_map<std::string, HistoryIndex> indexes;
  // The current indexes are read even with --on, so a failure there ends the command in that case
  // too.
  if (!ReadScoresBytes(file, failure) || !ReadCurrentIndexes(file, indexes, failure)) {
    CommandMessage(failure);
    return 1;
  }
  if (!on.empty()) {
    // Emptied so that no current index can stand in for a golfer who had none on that date.
    indexes.clear();
    if (!IndexesOn(day, indexes, failure)) {
      CommandMessage(failure);
      return 1;
    }
  }
  std::vector<int> numbers = KeyNameOrder(file);
  if (!keys.empty()) {
    std::vector<int> named;
    // The result goes to a list of its own because numbers is being read as the order during the
    // call.
    if (!NamedGolfers(file, numbers, keys, named)) return 1;
    numbers = std::move(named);
  }

  std::string out = csv ? std::string("key_name,last_name,first_name,index,course_handicap,playing_handicap") + CsvLineEnd
                        : PlayingHeading(tee, allowance, on);
  // A table line is 73 characters: 48 of names, then 7, 8 and 9 for the figures and the line end.
  // 80 is an estimate, not a limit; the string grows if need be.
  out.reserve(out.size() + numbers.size() * 80);
  GolferRecord record;
  for (int number : numbers) {
    DecodeRecord(file.Record(number), record);
    const HistoryIndex& index = IndexOfGolfer(indexes, record);
    const Strokes strokes = StrokesOf(index, tee, allowance);
    out += csv ? PlayingCsvLine(record, index, strokes) : PlayingLine(record, index, strokes);
  }
  return WriteStandardOutput(out) ? 0 : 1;
}

namespace {
// The last value of each entry is the code RunPlaying's loop compares; an option added here
// without a branch there ends in options.Stop.
const CommandOption PlayingOptions[] = {
    {"tee", 0, "TEE", "the tee set's tee (letters in either case)", 't'},
    {"course", 0, "C", "its course, when the tee name is on more than one", 'c'},
    {"gender", 0, "M|F", "the tee set's row for men or women (M unless given)", 'g'},
    {"allowance", 0, "PCT", "a whole percent from 1 to 100 (95 unless given)", 'a'},
    {"on", 0, "DATE", "the index in effect on DATE (YYYY-MM-DD)", 'o'},
    {"csv", 0, nullptr, "CSV instead of the table", 'v'},
};
}  // namespace

const CommandEntry PlayingCommand = {.Name = "playing",
                                     .Synopsis = "--tee TEE [OPTIONS] [KEY...]",
                                     .Summary = "index, course and playing handicaps from a tee set",
                                     .Options = PlayingOptions,
                                     .Run = RunPlaying};
