#pragma once
// The platform seam. Two implementations: platform_curses.cpp (the real
// terminal, linked into the program) and platform_headless.cpp (tests, fuzzers,
// benchmarks). Everything else in the program is shared code above this line.
#include <ctime>
#include <string>

// Ends the process with status 1 and a message on standard error, having
// drawn and touched nothing, when there is no terminal (standard input or
// output is not one) or TERM names a terminal the program cannot run on
// (unknown, or without cursor addressing). PlatformOpen checks it too.
void PlatformCheckTerminal();

// Take over the terminal / give it back. PlatformClose is safe to call twice.
void PlatformOpen();
void PlatformClose();

// Bring the display up to date with the screen model (cells and cursor).
void PlatformShow();

// Waits at most timeoutMs for a key (0 = just look). Returns the key string:
// "" when none came, one code page 437 byte, or NUL + PC scan code (a key
// with no name of its own gives ScanUnnamed of keyboard.h).
std::string PlatformWaitKey(int timeoutMs);

// Local time of day, to the second.
std::tm PlatformNow();
// Milliseconds on a clock that never goes back, for how far apart two keys
// came; not the time of day.
long long PlatformClockMs();

void PlatformBell();
void PlatformTone(int hertz, int ticks);

// Restore the terminal, show the message, end the process with status 1.
[[noreturn]] void PlatformFatal(const std::string& message);
// What PlatformFatal's message begins with from now on: "" for the screens
// (as they always showed it), the command line's "parlenza: " for a command.
void PlatformFatalPrefix(const std::string& prefix);

// Restore the terminal and replace this process with the program at path.
// Returns only when the exec itself failed.
void PlatformExec(const std::string& path);
