#pragma once
// Bell, tone, clock and handing over to another program.
#include <string>

void Bell();
void Tone(int hertz, int ticks);
std::string DateText();   // "MM-DD-YYYY"
std::string TimeText();   // "HH:MM:SS"

// The path of the first executable file of that name in the absolute
// directories of PATH, then beside this executable; "" when there is none or
// the name has a "/". The current directory never counts, however it is named
// (an empty or relative entry, or its absolute path): it holds the club's
// data and could hold a planted program. Vandrel4 and the printer command are
// both found this way.
std::string FindProgram(const std::string& name);

// Finds the program with FindProgram and starts it in place of this one. The
// caller closes its files first. Does not return: when the program cannot be
// started the system stops with "File not found".
[[noreturn]] void RunProgram(const std::string& name);
