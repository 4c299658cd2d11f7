#pragma once
// The number forms as first written, through the C library's "%.6e": slow, but
// plainly right. The program's own real form is checked against it.
#include <cstdint>
#include <string>

std::string ReferenceRealDigits(float value);
// The real form with its blanks, from the reference digits.
std::string ReferenceRealForm(const std::string& digits);
// Sign or blank, then the digits.
std::string ReferenceWholeText(int16_t value);
