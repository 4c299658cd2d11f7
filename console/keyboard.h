#pragma once
// Keyboard reads and typed entry.
#include <cstdint>
#include <string>

// Key strings of keys without a character: NUL + PC scan code.
std::string ScanKey(int scanCode);
constexpr int ScanF1 = 59;    // F1..F10 = 59..68
constexpr int ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75,
              ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81,
              ScanIns = 82, ScanDel = 83;
// Every extended key that has no name of its own (a modified arrow or page
// key, a function key past F12, Alt with a character the PC has no Alt code
// for, a sequence nobody knows): no screen compares with it, so each screen
// treats it as the key it does not act on.
constexpr int ScanUnnamed = 255;

// Shows the screen and returns the key waiting, "" when there is none.
std::string InKey();
// Shows the screen and waits at most timeoutMs for a key.
std::string WaitForKey(int timeoutMs);

// Prompted entry. With mark: the prompt then "? ". Plain: the prompt alone.
// WithMarkStay: as with mark, but the cursor stays right after the answer.
enum class Prompt { WithMark, Plain, WithMarkStay };
std::string InputText(const std::string& prompt, Prompt form);
int16_t InputWhole(const std::string& prompt, Prompt form);
float InputReal(const std::string& prompt, Prompt form);
// Line entry: the prompt alone, the typed line verbatim.
std::string LineInput(const std::string& prompt);

// The answer a text or line entry gives when Esc is pressed: at once, the one
// character Esc. (Number entries clear what was typed instead.)
extern const std::string EscAnswer;

// The screens say "Esc and then Enter": after an entry that Esc answered, an
// Enter that comes within EscEnterMs belongs to that entry and is dropped, so
// it cannot answer what comes next. escAnsweredMs is when the Esc was read
// (negative: no entry was answered by Esc), nowMs when the key came, both on
// PlatformClockMs.
constexpr long long EscEnterMs = 1000;
bool EnterFollowsEsc(const std::string& key, long long escAnsweredMs, long long nowMs);

// Forgets an Esc answer still waiting for its Enter (a fresh start for tests).
void ResetKeyboard();

// Longest line a user can type.
constexpr int MaxEntryLength = 255;
