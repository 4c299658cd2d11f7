/*
 * Turns a float into reference text from its 7 rounded significant digits and decimal exponent,
 * going to exponent notation when the plain form would need more than 7 digits. A separate step
 * puts the blanks around that text, while whole numbers get only a leading sign or blank.
 */
#include "real_form_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The 7 significant digits of |value| (trailing zeros dropped) and the
// decimal exponent of the first one. value must be finite and non-zero.
void ReferenceSignificant(float value, std::string& digits, int& exponent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
  // buf: d.dddddde[+-]XX
  digits.clear();
  digits += buf[0];
  digits.append(buf + 2, 6);
  // Offset 9 is the exponent's sign, which atoi reads along with the digits.
  exponent = std::atoi(buf + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string ReferenceRealDigits(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  // Negative zero compares equal as well, so it loses its sign.
  if (value == 0.0f) return "0";
  std::string digits;
  int e = 0;
  ReferenceSignificant(value, digits, e);
  int n = static_cast<int>(digits.size());
  std::string out = value < 0 ? "-" : "";
  // Digits the plain form would show, with no zero before the point: 0.0123456789 has e = -2 and n
  // = 7, so 8 places, and becomes 1.234568E-02.
  int places = e >= 0 ? std::max(n, e + 1) : (-e - 1) + n;
  if (places > 7) {
    out += digits[0];
    if (n > 1) out += "." + digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    int a = e < 0 ? -e : e;
    if (a < 10) out += '0';
    out += std::to_string(a);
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

std::string ReferenceRealForm(const std::string& digits) {
  if (digits[0] == '-') return digits + " ";
  return " " + digits + " ";
}

std::string ReferenceWholeText(int16_t value) {
  // Widened to int so that -32768 can be negated.
  int v = value;
  return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v);
}
