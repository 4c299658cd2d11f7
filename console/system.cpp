#include "console/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/platform.h"

void Bell() { PlatformBell(); }

void Tone(int hertz, int ticks) { PlatformTone(hertz, ticks); }

std::string DateText() {
  std::tm t = PlatformNow();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string TimeText() {
  std::tm t = PlatformNow();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ExecutableDirectory() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

void RunProgram(const std::string& name) {
  // Only absolute directories: the current directory holds the club's data
  // and must never supply a program.
  std::string candidate;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t start = 0;
  while (candidate.empty() && start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + "/" + name)) candidate = dir + "/" + name;
    start = end + 1;
  }
  if (candidate.empty()) {
    std::string own = ExecutableDirectory();
    if (!own.empty() && IsExecutableFile(own + "/" + name)) candidate = own + "/" + name;
  }
  if (!candidate.empty()) PlatformExec(candidate);
  PlatformFatal("File not found");
}
