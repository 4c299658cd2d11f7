#include "console/forms.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Digits(int value) {  // value >= 0
  return std::to_string(value);
}

// The 7 significant digits of |value| (trailing zeros dropped) and the
// decimal exponent of the first one. value must be finite and non-zero.
void SignificantDigits(float value, std::string& digits, int& exponent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
  // buf: d.dddddde[+-]XX
  digits.clear();
  digits += buf[0];
  digits.append(buf + 2, 6);
  exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Scans a number at text[i]: sign, digits, point, digits and, when allowed,
// an exponent. Returns the length scanned, 0 when no digit was found.
std::size_t ScanNumber(const std::string& text, std::size_t i, bool allowExponent) {
  std::size_t start = i, n = text.size();
  bool digit = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < n && text[i] >= '0' && text[i] <= '9') { ++i; digit = true; }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') { ++i; digit = true; }
  }
  if (!digit) return 0;
  if (allowExponent && i < n &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && text[j] >= '0' && text[j] <= '9') {
      while (j < n && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  return i - start;
}

std::string CStyleNumber(std::string s) {
  for (char& c : s) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return s;
}

std::size_t SkipBlanks(const std::string& text, std::size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// The number part of a typed numeric entry: Ok with the scanned text, or Redo.
EntryResult NumberEntry(const std::string& line, std::string& number) {
  std::size_t i = SkipBlanks(line, 0);
  if (i == line.size()) {
    number = "0";
    return EntryResult::Ok;
  }
  std::size_t len = ScanNumber(line, i, true);
  if (len == 0) return EntryResult::Redo;
  if (SkipBlanks(line, i + len) != line.size()) return EntryResult::Redo;
  number = CStyleNumber(line.substr(i, len));
  return EntryResult::Ok;
}

}  // namespace

std::string WholeForm(int16_t value) { return WholeToText(value) + " "; }

std::string WholeToText(int16_t value) {
  int v = value;
  return (v < 0 ? "-" : " ") + Digits(v < 0 ? -v : v);
}

std::string RealDigits(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  if (value == 0.0f) return "0";
  std::string digits;
  int e = 0;
  SignificantDigits(value, digits, e);
  int n = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  int places = e >= 0 ? std::max(n, e + 1) : (-e - 1) + n;
  if (places > 7) {
    out += digits[0];
    if (n > 1) out += "." + digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    int a = e < 0 ? -e : e;
    if (a < 10) out += '0';
    out += Digits(a);
    return out;
  }
  if (e >= 0) {
    if (n <= e + 1) {
      out += digits + std::string(static_cast<std::size_t>(e + 1 - n), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(e + 1)) + "." +
             digits.substr(static_cast<std::size_t>(e + 1));
    }
  } else {
    out += "." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
  }
  return out;
}

std::string RealForm(float value) {
  std::string d = RealDigits(value);
  if (d[0] == '-') return d + " ";
  return " " + d + " ";
}

std::string FixedForm(float value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  // value * 10 is exact in double; round() takes halves away from zero.
  double tenths = std::round(std::fabs(static_cast<double>(value)) * 10.0);
  std::string text;
  if (tenths < 1e15) {
    long long t = static_cast<long long>(tenths);
    text = std::to_string(t / 10) + "." + std::to_string(t % 10);
  } else {
    text = RealDigits(std::fabs(value));
  }
  if (value < 0) text = "-" + text;
  if (text.size() <= 4) return std::string(4 - text.size(), ' ') + text;
  return "%" + text;
}

double TextToNumber(const std::string& text) {
  std::size_t i = SkipBlanks(text, 0);
  std::size_t len = ScanNumber(text, i, false);
  if (len == 0) return 0.0;
  return std::strtod(text.substr(i, len).c_str(), nullptr);
}

std::string UpperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string TrimRight(const std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string TrimLeft(const std::string& text) {
  return text.substr(SkipBlanks(text, 0));
}

bool RoundToInt16(double value, int16_t& out) {
  if (!std::isfinite(value)) return false;
  double r = std::nearbyint(value);  // default rounding: halves to even
  if (r < -32768.0 || r > 32767.0) return false;
  out = static_cast<int16_t>(r);
  return true;
}

int16_t RoundToInt16Clamped(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -32768.0) return -32768;
  if (value >= 32767.0) return 32767;
  return static_cast<int16_t>(std::nearbyint(value));
}

EntryResult ConvertText(const std::string& line, std::string& out) {
  std::size_t i = SkipBlanks(line, 0);
  if (i < line.size() && line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos) {
      out = line.substr(i + 1);
      return EntryResult::Ok;
    }
    if (SkipBlanks(line, close + 1) != line.size()) return EntryResult::Redo;
    out = line.substr(i + 1, close - i - 1);
    return EntryResult::Ok;
  }
  if (line.find(',', i) != std::string::npos) return EntryResult::Redo;
  out = TrimRight(line.substr(i));
  return EntryResult::Ok;
}

EntryResult ConvertWhole(const std::string& line, int16_t& out) {
  std::string number;
  if (NumberEntry(line, number) != EntryResult::Ok) return EntryResult::Redo;
  double v = std::strtod(number.c_str(), nullptr);
  int16_t r = 0;
  if (!RoundToInt16(v, r)) return EntryResult::Overflow;
  out = r;
  return EntryResult::Ok;
}

EntryResult ConvertReal(const std::string& line, float& out) {
  std::string number;
  if (NumberEntry(line, number) != EntryResult::Ok) return EntryResult::Redo;
  errno = 0;
  float v = std::strtof(number.c_str(), nullptr);
  if (std::isinf(v)) return EntryResult::Overflow;
  out = v;
  return EntryResult::Ok;
}

std::string DelimText(const std::string& text) { return "\"" + text + "\""; }

std::string DelimWhole(int16_t value) { return TrimLeft(WholeToText(value)); }

std::string DelimReal(float value) { return RealDigits(value); }

std::string DelimitedLine(const std::string* items, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ',';
    line += items[i];
  }
  return line + "\r\n";
}
