#pragma once
// Controls of the headless platform, for tests, fuzzers and benchmarks.
#include <ctime>
#include <string>
#include <vector>

// Thrown by the headless platform's key wait when the script is used up, so
// the routine under test ends cleanly.
struct HeadlessScriptEnd {};
// Thrown instead of ending the process.
struct HeadlessFatal { std::string Message; };
struct HeadlessExec { std::string Path; };

// Empty script, zero counters, clock at 2024-06-15 10:30:00, blank screen.
void HeadlessReset();

// Queue one key string (one byte, or NUL + scan code).
void HeadlessKey(const std::string& key);
// Queue every byte of the text as a key; "\r" is Enter. UTF-8 is not decoded:
// give code page 437 bytes.
void HeadlessType(const std::string& bytes);
// Queue a pause: the next wait finds no key and the clock moves on.
void HeadlessPause(int seconds);
int HeadlessKeysLeft();
// From now on a wait of under a second that finds the script used up sleeps
// out its timeout for real, finding no key, instead of ending the script,
// until capMs of such sleep have passed. For a routine that waits on another
// process (a printer command) to let it end. HeadlessReset turns it off.
void HeadlessSleepWhenIdle(int capMs);

void HeadlessSetClock(int year, int month, int day, int hour, int minute, int second);

// The screen model's row (1..25) as UTF-8 text, all 80 columns.
std::string HeadlessRow(int row);
// The screen as 25 lines of UTF-8 text.
std::string HeadlessScreen();

int HeadlessBells();
int HeadlessTones();
int HeadlessShows();   // how often the screen was brought up to date
