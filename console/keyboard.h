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

// Longest line a user can type.
constexpr int MaxEntryLength = 255;
