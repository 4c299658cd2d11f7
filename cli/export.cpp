// parlenza export [-o FILE]: every golfer as CSV, in key-name order.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/csv.h"
#include "cli/golfercsv.h"
#include "cli/records.h"
#include "handicap/whs.h"
#include "store/filewrite.h"
#include "store/record.h"
#include "store/storefile.h"

namespace {

// Where a file is written in the end: the target of a symbolic link, so the
// link stays a link.
std::string ExportTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target = real;
  std::free(real);
  return target;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The export's text, in parts to be written one after the other.
using ExportText = std::vector<std::string>;

int WriteExportParts(int fd, const ExportText& text) {
  int error = 0;
  for (std::size_t i = 0; i < text.size() && error == 0; ++i) error = FileWriteAll(fd, text[i].data(), text[i].size());
  return error;
}

// Writes the whole text to a new file beside the target, syncs it and
// renames it over the target, so a failed export leaves whatever was there
// before. A file written over keeps its mode (keepMode). 0 or the errno;
// doing names the step that failed.
int ReplaceExportFile(const std::string& target, const ExportText& text, bool keepMode, mode_t mode,
                      const char*& doing) {
  const std::string temp = target + ".part-" + std::to_string(getpid());
  int fd;
  doing = "create";
  int error = FileOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, keepMode ? mode : 0666, fd);
  if (error != 0) return error;
  // The umask does not apply to the mode kept.
  if (keepMode && fchmod(fd, mode) != 0) error = errno;
  if (error == 0) {
    doing = "write";
    error = WriteExportParts(fd, text);
  }
  if (error == 0) {
    doing = "sync";
    error = FileSync(fd, true);
  }
  const int closed = FileClose(fd);
  if (error == 0 && closed != 0) {
    doing = "close";
    error = closed;
  }
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) {
    doing = "rename";
    error = errno;
  }
  if (error != 0) {
    unlink(temp.c_str());
    return error;
  }
  // The rename itself lasts once the folder is synced.
  doing = "sync the folder of";
  int folder;
  error = FileOpen(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY, 0, folder);
  if (error != 0) return error;
  error = FileSync(folder);
  FileClose(folder);
  return error;
}

// A device, a pipe or the like is written as it is: it cannot be replaced.
int WriteExportStream(const std::string& path, const ExportText& text, const char*& doing) {
  int fd;
  doing = "open";
  int error = FileOpen(path.c_str(), O_WRONLY, 0, fd);
  if (error != 0) return error;
  doing = "write";
  error = WriteExportParts(fd, text);
  const int closed = FileClose(fd);
  return error != 0 ? error : closed;
}

bool WriteExportFile(const std::string& path, const ExportText& text) {
  const std::string target = ExportTarget(path);
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && IsStoreFile(st.st_dev, st.st_ino)) {
    CommandMessage("will not write the export over " + path + ": it is one of the records files");
    return false;
  }
  const char* doing = "";
  int error;
  if (exists && !S_ISREG(st.st_mode)) {
    error = WriteExportStream(target, text, doing);
  } else {
    error = ReplaceExportFile(target, text, exists, exists ? (st.st_mode & 07777) : 0, doing);
  }
  if (error != 0) {
    CommandMessage(std::string("cannot ") + doing + " " + path + ": " + SystemReason(error));
    return false;
  }
  return true;
}

// The lines of the golfers at positions first..last-1 of order (record
// numbers), appended to out.
void FormatExportPart(const ScoresFileContents& contents, const std::vector<int>& order, std::size_t first,
                      std::size_t last, std::string& out) {
  // About 420 bytes a golfer with twenty scores.
  out.reserve(out.size() + (last - first) * 440);
  for (std::size_t i = first; i < last; ++i) {
    AppendExportRow(out, contents.Records[static_cast<std::size_t>(order[i] - 1)]);
  }
}

// Every golfer's line, in order, after the header in text[0]. A large
// club's lines are formed in parts side by side (the WHS index of each golfer
// is the costly part); each part reads only its own records.
void FormatExportLines(const ScoresFileContents& contents, const std::vector<int>& order, ExportText& text) {
  constexpr std::size_t GolfersPerPart = 2048;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = std::clamp<std::size_t>(order.size() / GolfersPerPart, 1, std::min<std::size_t>(cores, 16));
  const auto bound = [&](std::size_t part) { return order.size() * part / parts; };
  text.resize(parts);
  std::vector<std::thread> workers(parts);
  for (std::size_t part = 1; part < parts; ++part) {
    try {
      workers[part] = std::thread(FormatExportPart, std::cref(contents), std::cref(order), bound(part),
                                  bound(part + 1), std::ref(text[part]));
    } catch (const std::system_error&) {
      // No thread to be had: this part is formed here below.
    }
  }
  FormatExportPart(contents, order, 0, bound(1), text[0]);
  for (std::size_t part = 1; part < parts; ++part) {
    if (workers[part].joinable()) workers[part].join();
    else FormatExportPart(contents, order, bound(part), bound(part + 1), text[part]);
  }
}

}  // namespace

const char* const FixedColumnNames[FixedColumnCount] = {
    "key_name", "start_date", "last_name", "first_name", "total_scores", "handicap", "mark", "whs_index"};
const char* const SlotColumnNames[SlotColumnCount] = {"date_", "score_", "rating_", "slope_"};

std::string ExportHeader() {
  std::string header;
  for (const char* name : FixedColumnNames) {
    if (!header.empty()) header += ',';
    header += name;
  }
  for (int k = 1; k <= SlotCount; ++k) {
    for (const char* name : SlotColumnNames) header += std::string(",") + name + std::to_string(k);
  }
  return header + CsvLineEnd;
}

void AppendExportRow(std::string& out, const GolferRecord& record) {
  // Built in a buffer of the longest a line can be, then appended at once.
  char line[4 * CsvTextRoom(sizeof record.KeyName) + 2 * CsvRealRoom + 16 + SlotCount * (2 * 8 + 2 * CsvRealRoom)];
  char* p = PutCsvText(line, record.KeyName, sizeof record.KeyName);
  *p++ = ',';
  p = PutCsvText(p, record.StartDate, sizeof record.StartDate);
  *p++ = ',';
  p = PutCsvText(p, record.LastName, sizeof record.LastName);
  *p++ = ',';
  p = PutCsvText(p, record.FirstName, sizeof record.FirstName);
  *p++ = ',';
  // The count as a number: without the blank before it.
  const char* count = record.TotalScores;
  std::size_t countWidth = sizeof record.TotalScores;
  while (countWidth > 0 && *count == ' ') {
    ++count;
    --countWidth;
  }
  p = PutCsvText(p, count, countWidth);
  *p++ = ',';
  p = PutCsvReal(p, record.Handicap);
  *p++ = ',';
  // Anything but "*" counts as unmarked, a zero byte included.
  if (record.Mark == '*') *p++ = '*';
  *p++ = ',';
  int tenths;
  if (WhsHandicapIndex(record, tenths)) {
    const std::string index = TenthsText(tenths);
    p = std::copy(index.begin(), index.end(), p);
  }
  for (int k = 1; k <= SlotCount; ++k) {
    const ScoreSlot& slot = record.Slot[k];
    *p++ = ',';
    p = std::to_chars(p, p + 8, slot.ScoreDate).ptr;
    *p++ = ',';
    p = std::to_chars(p, p + 8, slot.Score).ptr;
    *p++ = ',';
    p = PutCsvReal(p, slot.CourseRating);
    *p++ = ',';
    p = PutCsvReal(p, slot.SlopeRating);
  }
  *p++ = '\r';
  *p++ = '\n';
  out.append(line, p);
}

int RunExport(int argc, char** argv) {
  static const option Options[] = {{"output", required_argument, nullptr, 'o'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {nullptr, 0, nullptr, 0}};
  std::string output;
  bool toFile = false;
  opterr = 0;
  optind = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":o:h", Options, nullptr)) != -1) {
    if (c == 'o') {
      output = optarg;
      toFile = true;
    } else if (c == 'h') {
      return ShowUsage();
    } else {
      return UsageError(OptionProblem(c, argv));
    }
  }
  if (optind < argc) return UsageError(std::string("export takes no file name: '") + argv[optind] + "' (use -o FILE)");
  if (toFile && output.empty()) return UsageError("option -o needs a file name");

  ScoresFileContents contents;
  std::string failure;
  if (!ReadScoresFile(contents, failure)) {
    CommandMessage(failure);
    return 1;
  }
  const std::vector<int> order = KeyNameOrder(contents);
  ExportText csv = {ExportHeader()};
  FormatExportLines(contents, order, csv);

  if (contents.StrayBytes > 0) {
    CommandMessage(std::string(ScoresFileName) + " ends with " + std::to_string(contents.StrayBytes) +
                   " bytes that are no whole record; they are not exported");
  }
  if (!toFile) {
    for (const std::string& part : csv) {
      if (!WriteStandardOutput(part)) return 1;
    }
    return 0;
  }
  return WriteExportFile(UserPath(output), csv) ? 0 : 1;
}
