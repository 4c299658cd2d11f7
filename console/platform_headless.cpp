// The headless platform: scripted keys, a settable clock, the screen model as
// the only display. Tests, fuzzers and benchmarks link this in place of the
// terminal.
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <string>

#include "console/cp437.h"
#include "console/headless.h"
#include "console/keyboard.h"
#include "console/platform.h"
#include "console/screen.h"

namespace {

std::string FatalPrefix;   // as PlatformFatalPrefix sets it

struct ScriptItem {
  std::string Key;   // empty: a pause
  int PauseSeconds;
};

std::deque<ScriptItem> Script;
std::time_t Clock = 0;
int Bells = 0, Tones = 0, Shows = 0;
int IdleSleepLeftMs = 0;

}  // namespace

void HeadlessReset() {
  PlatformFatalPrefix("");
  Script.clear();
  Bells = Tones = Shows = 0;
  IdleSleepLeftMs = 0;
  HeadlessSetClock(2024, 6, 15, 10, 30, 0);
  ResetScreenModel();
  ResetKeyboard();
}

void HeadlessKey(const std::string& key) {
  if (!key.empty()) Script.push_back({key, 0});
}

void HeadlessType(const std::string& bytes) {
  for (char c : bytes) Script.push_back({std::string(1, c), 0});
}

void HeadlessPause(int seconds) { Script.push_back({"", seconds}); }

int HeadlessKeysLeft() {
  int n = 0;
  for (const ScriptItem& item : Script) n += item.Key.empty() ? 0 : 1;
  return n;
}

void HeadlessSleepWhenIdle(int capMs) { IdleSleepLeftMs = capMs; }

void HeadlessSetClock(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  Clock = timegm(&t);
}

std::string HeadlessRow(int row) { return Cp437ToUtf8(ScreenRowBytes(row)); }

std::string HeadlessScreen() {
  std::string all;
  for (int r = 1; r <= ScreenRows; ++r) all += HeadlessRow(r) + "\n";
  return all;
}

int HeadlessBells() { return Bells; }
int HeadlessTones() { return Tones; }
int HeadlessShows() { return Shows; }

void PlatformCheckTerminal() {}
void PlatformOpen() {}
void PlatformClose() {}
void PlatformShow() { ++Shows; }

std::string PlatformWaitKey(int timeoutMs) {
  if (timeoutMs <= 0) {
    // A look at the keyboard finds a key only when one is the next thing in
    // the script; a pause is time nobody types, so it stays queued.
    if (!Script.empty() && !Script.front().Key.empty()) {
      std::string key = Script.front().Key;
      Script.pop_front();
      return key;
    }
    return "";
  }
  if (Script.empty()) {
    if (timeoutMs >= 1000 || IdleSleepLeftMs <= 0) throw HeadlessScriptEnd{};
    int ms = std::min(timeoutMs, IdleSleepLeftMs);
    IdleSleepLeftMs -= ms;
    usleep(static_cast<useconds_t>(ms) * 1000);
    return "";
  }
  ScriptItem item = Script.front();
  Script.pop_front();
  if (item.Key.empty()) {
    Clock += item.PauseSeconds;
    return "";
  }
  return item.Key;
}

std::tm PlatformNow() {
  std::tm t{};
  gmtime_r(&Clock, &t);
  return t;
}

// Keys take no time; only pauses move the clock.
long long PlatformClockMs() { return static_cast<long long>(Clock) * 1000; }

void PlatformBell() { ++Bells; }
void PlatformTone(int, int) { ++Tones; }

void PlatformFatal(const std::string& message) { throw HeadlessFatal{FatalPrefix + message}; }

void PlatformFatalPrefix(const std::string& prefix) { FatalPrefix = prefix; }

void PlatformExec(const std::string& path) { throw HeadlessExec{path}; }
