#include "fuzz_common.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "console/screen.h"
#include "shell/state.h"
#include "files/files.h"

std::string FuzzFatalMessage;

namespace {
std::string WorkDir;

// At the end of a run the directory goes, with what the last input left.
void RemoveWorkDir() {
  FuzzReset();
  if (chdir("/") == 0) rmdir(WorkDir.c_str());
}
}  // namespace

void FuzzEnterWorkDir() {
  if (!WorkDir.empty()) return;
  struct stat st;
  std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/parlenza-fuzz-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr || chdir(buf.data()) != 0) {
    std::perror("parlenza fuzz: work directory");
    std::abort();
  }
  WorkDir = buf.data();
  std::atexit(RemoveWorkDir);
  setenv("PARLENZA_PRINTER", (WorkDir + "/Printer.txt").c_str(), 1);
  // Menu choice 7 must not find a program to start.
  setenv("PATH", "/nonexistent", 1);
}

void FuzzReset() {
  CloseScoresFile();
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlink(e->d_name);
    }
    closedir(d);
  }
  HeadlessReset();
  ResetScreenModel();
  ResetProgramState();
  ResetFileSteps();
  FuzzFatalMessage.clear();
}

std::string FuzzReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void FuzzWriteFile(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FuzzFileExists(const char* name) {
  struct stat st;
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
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void FuzzCheckPrinterFile() {
  std::string all = FuzzReadFile("Printer.txt");
  std::size_t start = 0;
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
  bool powerOfTen = !s.empty() && s[0] == '1' && s.find_first_not_of('0', 1) == std::string::npos;
  float third = 0.0f;
  if (powerOfTen && Significant(again) == "9999999" && ConvertReal(again, third) == EntryResult::Ok &&
      RealDigits(third) == again && third == back) {
    return "";
  }
  return shown + " reads back as " + again;
}
