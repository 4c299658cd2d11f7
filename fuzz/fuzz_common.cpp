/*
 * Gives the fuzz targets a folder of their own and puts it back between inputs. FuzzEnterWorkDir
 * comes first, since everything after it works on bare names in the current directory;
 * FuzzKeepFolder then takes the folder's files into Kept, and the resets compare the folder with
 * that copy and repair it. The rest are checks on files, printed sheets and real numbers, which
 * end the run through FuzzFail or return a text saying what differs.
 */
#include "fuzz_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "console/cp437.h"
#include "console/screen.h"
#include "shell/state.h"
#include "files/files.h"
#include "store/history.h"
#include "store/record.h"
#include "store/storefile.h"

// Set by FuzzRun when a routine ends fatally, and emptied by each reset.
std::string FuzzFatalMessage;

namespace {
// Empty until the folder is made, which also marks that it still has to be.
std::string WorkDir;
// The kept state: each file's name and bytes.
std::map<std::string, std::string> Kept;

// Collects the names before anything is done with them, so that callers can remove files without
// disturbing an open directory stream.
std::vector<std::string> FolderFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// Written in place, so that a descriptor open on a file goes on naming it.
void PutBackKept(const std::string& except) {
  for (const auto& [name, bytes] : Kept) {
    // Compares first, so a file that still holds its bytes is not written.
    if (name != except && !FuzzFileHolds(name.c_str(), bytes)) FuzzWriteFile(name.c_str(), bytes);
  }
}

void ResetState() {
  HeadlessReset();
  ResetScreenModel();
  ResetProgramState();
  ResetFileSteps();
  FuzzFatalMessage.clear();
}

// At the end of a run the directory goes, with what the last input left.
void RemoveWorkDir() {
  // With nothing kept, FuzzReset removes every file, and rmdir needs an empty folder.
  Kept.clear();
  FuzzReset();
  if (chdir("/") == 0) rmdir(WorkDir.c_str());
}
}  // namespace

void FuzzEnterWorkDir() {
  if (!WorkDir.empty()) return;
  struct stat st;
  std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/parlenza-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a null
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr || chdir(buf.data()) != 0) {
    std::perror("parlenza fuzz: work directory");
    std::abort();
  }
  WorkDir = buf.data();
  // Runs at a normal exit only: after FuzzFail's abort the folder stays, with the files of the
  // failing input.
  std::atexit(RemoveWorkDir);
  setenv("PARLENZA_PRINTER", (WorkDir + "/Printer.txt").c_str(), 1);
  // Menu choice 7 must not find a program to start.
  setenv("PATH", "/nonexistent", 1);
}

void FuzzKeepFolder() {
  // Closed before reading, so that the copy is not taken from files still in use.
  CloseScoresFile();
  Kept.clear();
  for (const std::string& name : FolderFiles()) Kept[name] = FuzzReadFile(name.c_str());
}

void FuzzReset() {
  CloseScoresFile();
  for (const std::string& name : FolderFiles()) {
    if (Kept.count(name) == 0) unlink(name.c_str());
  }
  PutBackKept("");
  ResetState();
}

void FuzzResetKeepingOpen(FuzzHistory history) {
  const bool carried = history == FuzzHistory::CarriedOver;
  struct stat st;
  // 256 << 10 is 262144 bytes; a larger or missing history gets the full reset instead.
  if (carried && (stat(HistoryFileName, &st) != 0 || st.st_size > (256 << 10))) return FuzzReset();
  for (const std::string& name : FolderFiles()) {
    // The records file may still be open, and unlinking it would leave that descriptor on a file
    // without a name.
    if (Kept.count(name) == 0 && name != ScoresFileName) unlink(name.c_str());
  }
  // No file has an empty name, so "" excepts nothing.
  PutBackKept(carried ? HistoryFileName : "");
  ResetState();
}

// Each difference adds a piece such as " import.csv made;", so callers can search the text for
// "made" or "removed".
std::string FuzzFolderChanges(const char* ignore) {
  std::string changes;
  for (const std::string& name : FolderFiles()) {
    if (name != ignore && Kept.count(name) == 0) changes += " " + name + " made;";
  }
  for (const auto& [name, bytes] : Kept) {
    if (!FuzzFileExists(name.c_str())) {
      changes += " " + name + " removed;";
    } else if (!FuzzFileHolds(name.c_str(), bytes)) {
      changes += " " + name + " changed;";
    }
  }
  return changes;
}

namespace {
// The file's bytes into buffer (resized to them); false when it cannot be
// opened.
bool ReadInto(const char* name, std::string& buffer) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  // The size is only a first guess: the loop takes short reads, and the last resize cuts the
  // buffer to what was really read.
  buffer.resize(fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  buffer.resize(done);
  close(fd);
  return true;
}
}  // namespace

// A file that cannot be opened reads as "", the same as an empty one.
std::string FuzzReadFile(const char* name) {
  std::string bytes;
  ReadInto(name, bytes);
  return bytes;
}

bool FuzzFileHolds(const char* name, const std::string& bytes) {
  // A buffer that is kept, so that a check allocates nothing once it is
  // large enough.
  static std::string buffer;
  // A missing file gives false even when bytes is empty. The shared buffer means one thread at a
  // time.
  return ReadInto(name, buffer) && buffer == bytes;
}

void FuzzWriteFile(const char* name, const std::string& bytes) {
  // O_TRUNC empties the existing file instead of replacing it, which PutBackKept relies on for
  // open descriptors.
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) FuzzFail(std::string("cannot write ") + name);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) FuzzFail(std::string("cannot write ") + name);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

bool FuzzFileExists(const char* name) {
  struct stat st;
  // lstat does not follow links, so a link that leads nowhere still counts as existing.
  return lstat(name, &st) == 0;
}

void FuzzFail(const std::string& what) {
  std::fprintf(stderr, "\n*** parlenza fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Code points of UTF-8 text (continuation bytes are not counted).
static std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  // "é" is C3 A9: C3 counts, while A9 masked with C0 gives 80 and does not, so the length is 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void FuzzCheckPrinterFile() {
  std::string all = FuzzReadFile("Printer.txt");
  std::size_t start = 0;
  // A missing or empty file has no lines and passes.
  while (start < all.size()) {
    std::size_t end = all.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "a printed line without CR LF");
    std::string line = all.substr(start, end - start);
    FUZZ_CHECK(Utf8Length(line) <= 80, "a printed line wider than 80: " + line);
    // Control bytes of a name are printed as their glyphs, never raw.
    for (unsigned char c : line) FUZZ_CHECK(c >= 32 && c != 127, "a control byte on paper: " + line);
    start = end + 2;
  }
  unlink("Printer.txt");
}

std::vector<std::string> FuzzRecords(const std::string& bytes) {
  std::vector<std::string> out;
  // A part record at the end is left out.
  for (std::size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize) {
    out.push_back(bytes.substr(at, RecordSize));
  }
  return out;
}

namespace {
// The significant digits of a real form: sign, point and exponent dropped,
// leading zeros too.
std::string Significant(const std::string& form) {
  std::string d;
  for (char c : form) {
    if (c == 'E') break;
    if (c >= '0' && c <= '9') d += c;
  }
  std::size_t first = d.find_first_not_of('0');
  return first == std::string::npos ? "" : d.substr(first);
}
}  // namespace

std::string FuzzRealRoundTrip(float f) {
  std::string shown = RealDigits(f);
  float back = 0.0f;
  if (ConvertReal(shown, back) != EntryResult::Ok) return "the real entry refuses " + shown;
  std::string again = RealDigits(back);
  if (again == shown) return "";
  std::string s = Significant(shown);
  // A 1 followed by nothing but zeros, as in "1E+28", whose digits are "1".
  bool powerOfTen = !s.empty() && s[0] == '1' && s.find_first_not_of('0', 1) == std::string::npos;
  float third = 0.0f;
  // The exception holds only if the 9999999 form reads back as the very same float and shows the
  // same text again.
  if (powerOfTen && Significant(again) == "9999999" && ConvertReal(again, third) == EntryResult::Ok &&
      RealDigits(third) == again && third == back) {
    return "";
  }
  return shown + " reads back as " + again;
}
