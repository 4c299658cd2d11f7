#include "console/forms.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "00" to "99", for writing two digits at a time.
struct DigitPairs {
  char Text[200];
  constexpr DigitPairs() : Text() {
    for (int i = 0; i < 100; ++i) {
      Text[2 * i] = static_cast<char>('0' + i / 10);
      Text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs Pairs;

char* PutPair(char* p, unsigned value) {  // value < 100
  p[0] = Pairs.Text[2 * value];
  p[1] = Pairs.Text[2 * value + 1];
  return p + 2;
}

// The whole-number text (sign or blank, digits) written to out; returns its
// length.
constexpr std::size_t WholeTextSize = 8;  // "-32768"
std::size_t WholeChars(int16_t value, char* out) {
  int v = value;
  unsigned a = static_cast<unsigned>(v < 0 ? -v : v);  // at most 32768
  char* p = out;
  *p++ = v < 0 ? '-' : ' ';
  if (a >= 10000) {
    *p++ = static_cast<char>('0' + a / 10000);
    p = PutPair(PutPair(p, a / 100 % 100), a % 100);
  } else if (a >= 1000) {
    p = PutPair(PutPair(p, a / 100), a % 100);
  } else if (a >= 100) {
    *p++ = static_cast<char>('0' + a / 100);
    p = PutPair(p, a % 100);
  } else if (a >= 10) {
    p = PutPair(p, a);
  } else {
    *p++ = static_cast<char>('0' + a);
  }
  return static_cast<std::size_t>(p - out);
}

// Exact arithmetic on a float's value: any float times the power of ten that
// brings it to seven digits before the point fits in 128 bits, and from
// about 10^-11 up in 64.
using Wide = unsigned __int128;

constexpr int MaxFivePower = 51;   // 6 - (decimal exponent of the least subnormal)
constexpr int MaxNarrowFive = 17;  // 5^17 * 2^24 < 2^64

struct FivePowers {
  Wide Value[MaxFivePower + 1];
  constexpr FivePowers() : Value() {
    Value[0] = 1;
    for (int k = 1; k <= MaxFivePower; ++k) Value[k] = Value[k - 1] * 5;
  }
};
constexpr FivePowers Five;

// a * 2^shift cut to a whole number, and how the cut-off part compares with
// one half (-1 below, 0 equal, 1 above). The whole number is below 10^8.
template <class Unsigned> uint64_t CutBinary(Unsigned a, int shift, int& half) {
  if (shift >= 0) {
    half = -1;
    return static_cast<uint64_t>(a << shift);
  }
  Unsigned rest = a & ((Unsigned{1} << -shift) - 1);
  Unsigned halfway = Unsigned{1} << (-shift - 1);
  half = rest < halfway ? -1 : rest == halfway ? 0 : 1;
  return static_cast<uint64_t>(a >> -shift);
}

// |value| times 10^scale cut to a whole number, and how the cut-off part
// compares with one half. |value| = m * 2^q, 10^6 <= |value| * 10^scale < 10^8.
uint64_t ScaledWhole(uint32_t m, int q, int scale, int& half) {
  // m * 5^scale * 2^(q + scale)
  if (scale >= 0 && scale <= MaxNarrowFive) {
    return CutBinary(uint64_t{m} * static_cast<uint64_t>(Five.Value[scale]), q + scale, half);
  }
  if (scale >= 0) return CutBinary(Wide{m} * Five.Value[scale], q + scale, half);
  // m * 2^q / 10^-scale; here |value| >= 10^7, so q >= 0.
  Wide ten = Five.Value[-scale] << -scale;
  Wide a = Wide{m} << q;
  Wide rest = (a % ten) * 2;
  half = rest < ten ? -1 : rest == ten ? 0 : 1;
  return static_cast<uint64_t>(a / ten);
}

// The 7 significant digits of |value| as a whole number 1000000..9999999,
// rounded from the exact value with halves to even (as the C library's
// "%.6e" does), and the decimal exponent of the first digit. value must be
// finite and non-zero.
void SignificantDigits(float value, uint32_t& digits, int& exponent) {
  uint32_t bits = std::bit_cast<uint32_t>(value);
  uint32_t biased = bits >> 23 & 0xFF;
  uint32_t m = bits & 0x7FFFFF;
  int q = -149;
  if (biased != 0) {
    m |= 0x800000;
    q = static_cast<int>(biased) - 150;
  }
  int top = static_cast<int>(std::bit_width(m)) - 1 + q;  // 2^top <= |value| < 2^(top+1)
  int e = (top * 78913) >> 18;                             // floor(top * log10 2): 10^e <= |value|
  int half = 0;
  uint64_t whole = ScaledWhole(m, q, 6 - e, half);
  if (whole >= 10000000) {  // |value| reaches the next decade
    ++e;
    whole = ScaledWhole(m, q, 6 - e, half);
  }
  if (half > 0 || (half == 0 && (whole & 1) != 0)) ++whole;
  // The float nearest a power of ten may lie just below it (0.01f is
  // 0.0099999998): the rounding carries into the next decade.
  if (whole == 10000000) {
    whole = 1000000;
    ++e;
  }
  digits = static_cast<uint32_t>(whole);
  exponent = e;
}

// Copies text to p; returns the end.
char* Put(char* p, const char* text) {
  while (*text) *p++ = *text++;
  return p;
}

// The real form of a finite non-zero value written at p; returns the end.
char* FiniteRealChars(float value, char* p) {
  uint32_t whole = 0;
  int e = 0;
  SignificantDigits(value, whole, e);
  char digits[7];
  unsigned high = whole / 10000, low = whole % 10000;
  digits[0] = static_cast<char>('0' + high / 100);
  PutPair(PutPair(PutPair(digits + 1, high % 100), low / 100), low % 100);
  // Trailing zeros dropped: whole is not 0, so at most six of them.
  int n = 7;
  if (low == 0) {
    n = 3;
    low = high;
  }
  if (low % 100 == 0) {
    n -= 2;
    low /= 100;
  }
  if (low % 10 == 0) --n;
  if (value < 0) *p++ = '-';
  int places = e >= 0 ? std::max(n, e + 1) : (-e - 1) + n;
  if (places > 7) {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      for (int i = 1; i < n; ++i) *p++ = digits[i];
    }
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    int a = e < 0 ? -e : e;  // two digits are enough for a float
    *p++ = static_cast<char>('0' + a / 10);
    *p++ = static_cast<char>('0' + a % 10);
  } else if (e >= 0) {
    for (int i = 0; i < std::max(n, e + 1); ++i) {
      if (i == e + 1) *p++ = '.';
      *p++ = i < n ? digits[i] : '0';
    }
  } else {
    *p++ = '.';
    for (int i = 0; i < -e - 1; ++i) *p++ = '0';
    for (int i = 0; i < n; ++i) *p++ = digits[i];
  }
  return p;
}

// The real form without blanks written to out; returns its length.
constexpr std::size_t RealTextSize = 16;  // "-1.234567E-38" and the like
std::size_t RealChars(float value, char* out) {
  char* p = out;
  if (std::isnan(value)) {
    p = Put(p, "NaN");
  } else if (std::isinf(value)) {
    p = Put(p, value < 0 ? "-Inf" : "Inf");
  } else if (value == 0.0f) {
    *p++ = '0';
  } else {
    p = FiniteRealChars(value, p);
  }
  return static_cast<std::size_t>(p - out);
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

std::string WholeForm(int16_t value) {
  char text[WholeTextSize + 1];
  std::size_t size = WholeChars(value, text);
  text[size] = ' ';
  return std::string(text, size + 1);
}

std::string WholeToText(int16_t value) {
  char text[WholeTextSize];
  return std::string(text, WholeChars(value, text));
}

std::string RealDigits(float value) {
  char text[RealTextSize];
  return std::string(text, RealChars(value, text));
}

std::string RealForm(float value) {
  // The blank before is the place of the sign.
  char text[RealTextSize + 2];
  text[0] = ' ';
  std::size_t size = RealChars(value, text + 1);
  text[size + 1] = ' ';
  std::size_t sign = text[1] == '-' ? 1 : 0;
  return std::string(text + sign, size + 2 - sign);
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

void AddDelimText(std::string& line, const char* text, std::size_t size) {
  line += '"';
  line.append(text, size);
  line += "\",";
}

void AddDelimWhole(std::string& line, int16_t value) {
  char text[WholeTextSize + 1];
  std::size_t size = WholeChars(value, text);
  text[size] = ',';
  std::size_t blank = text[0] == ' ' ? 1 : 0;
  line.append(text + blank, size + 1 - blank);
}

void AddDelimReal(std::string& line, float value) {
  char text[RealTextSize + 1];
  std::size_t size = RealChars(value, text);
  text[size] = ',';
  line.append(text, size + 1);
}

void EndDelimitedLine(std::string& line) {
  if (!line.empty() && line.back() == ',') line.pop_back();
  line += "\r\n";
}
