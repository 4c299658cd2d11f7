/*
 * Passes sounds and program starts to the platform layer, formats the clock, and looks programs up
 * by name. FindProgram tries the absolute PATH entries in order, then this executable's own
 * directory, and recognises the current directory by device and inode. RunProgram reaches
 * PlatformFatal when nothing is found or PlatformExec returns.
 */
#include "console/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/platform.h"
#include "files/files.h"

void Bell() { PlatformBell(); }

void Tone(int hertz, int ticks) { PlatformTone(hertz, ticks); }

std::string DateText() {
  // tm_mon counts from 0 and tm_year from 1900: 0 and 125 print as month 01 and year 2025.
  std::tm t = PlatformNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

std::string TimeText() {
  std::tm t = PlatformNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

namespace {

bool IsProgramFile(const std::string& path) {
  struct stat st;
  // Directories pass the X_OK test too, so the regular-file test is needed.
  return FileStatPath(path.c_str(), st) == 0 && S_ISREG(st.st_mode) && FileAccess(path.c_str(), X_OK) == 0;
}

// The directory this executable was started from, "" when it cannot be told.
std::string OwnDirectory() {
  std::string path;
  if (FileReadLink("/proc/self/exe", path) != 0 || path.empty()) return "";
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when dir is the current directory, under whatever name.
bool IsCurrentDirectory(const std::string& dir) {
  struct stat a, b;
  return FileStatPath(dir.c_str(), a) == 0 && FileStatPath(".", b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// dir must not be empty, as back() needs a last character; both callers check first.
std::string InDirectory(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  const char* pathVar = std::getenv("PATH");
  std::string dirs = pathVar ? pathVar : "";
  std::size_t start = 0;
  // For "/usr/bin:/bin" (13 characters) start takes the values 0, 9 and then 14, which ends the
  // loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/' && !IsCurrentDirectory(dir) &&
        IsProgramFile(InDirectory(dir, name)))
      return InDirectory(dir, name);
    start = end + 1;
  }
  std::string own = OwnDirectory();
  if (!own.empty() && !IsCurrentDirectory(own) && IsProgramFile(InDirectory(own, name)))
    return InDirectory(own, name);
  return "";
}

void RunProgram(const std::string& name) {
  std::string path = FindProgram(name);
  if (!path.empty()) PlatformExec(path);
  PlatformFatal("File not found");
}
