// The output forms for any 32-bit float and 16-bit integer: the whole-number
// form, the real form (7 significant digits) and the "##.#" form.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/forms.h"
#include "fuzz_common.h"
#include "real_form_reference.h"

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) if (c < '0' || c > '9') return false;
  return true;
}

void CheckWhole(int16_t v) {
  std::string form = WholeForm(v);
  std::string text = WholeToText(v);
  FUZZ_CHECK(form == text + " ", "the whole form is not the text and a blank");
  FUZZ_CHECK(text[0] == (v < 0 ? '-' : ' '), "the whole form's sign place: " + text);
  std::string digits = text.substr(1);
  FUZZ_CHECK(AllDigits(digits) && (digits == "0" || digits[0] != '0'), "the whole form's digits: " + text);
  long back = std::strtol(digits.c_str(), nullptr, 10);
  FUZZ_CHECK((v < 0 ? -back : back) == v, "the whole form does not read back: " + text);
  std::string delim;
  AddDelimWhole(delim, v);
  EndDelimitedLine(delim);
  FUZZ_CHECK(delim == (v < 0 ? text : digits) + "\r\n", "the delimited whole form: " + delim);
}

// The significant digits of a plain or exponent real form, leading zeros
// not counted.
int SignificantCount(const std::string& mantissa) {
  std::string d;
  for (char c : mantissa) if (c >= '0' && c <= '9') d += c;
  std::size_t first = d.find_first_not_of('0');
  return first == std::string::npos ? 0 : static_cast<int>(d.size() - first);
}

void CheckReal(float f) {
  std::string form = RealForm(f);
  std::string digits = RealDigits(f);
  FUZZ_CHECK(form.size() >= 2 && form.back() == ' ', "the real form must end with a blank: " + form);
  FUZZ_CHECK(form == (digits[0] == '-' ? digits + " " : " " + digits + " "), "real form and real digits differ: " + form);
  std::string delim;
  AddDelimReal(delim, f);
  EndDelimitedLine(delim);
  FUZZ_CHECK(delim == digits + "\r\n", "the delimited real is not the real digits");
  FUZZ_CHECK(digits == ReferenceRealDigits(f), "the real form " + digits + " differs from the reference " + ReferenceRealDigits(f));
  if (!std::isfinite(f)) {
    FUZZ_CHECK(digits == "NaN" || digits == "Inf" || digits == "-Inf", "the form of NaN or an infinity: " + digits);
    return;
  }
  FUZZ_CHECK((digits[0] == '-') == std::signbit(f) || f == 0.0f, "the real form's sign: " + digits);
  std::string body = digits[0] == '-' ? digits.substr(1) : digits;
  std::size_t e = body.find('E');
  if (e == std::string::npos) {
    // Plain: digits with at most one point, no zero before a point that
    // starts the value below 1, no trailing zeros after the point.
    std::size_t point = body.find('.');
    if (point != std::string::npos) {
      FUZZ_CHECK(body.find('.', point + 1) == std::string::npos, "two points: " + digits);
      FUZZ_CHECK(body.back() != '0' && body.back() != '.', "trailing zero or point: " + digits);
      FUZZ_CHECK(point != 1 || body[0] != '0', "a zero before the point: " + digits);
      FUZZ_CHECK(AllDigits(body.substr(point + 1)) && (point == 0 || AllDigits(body.substr(0, point))), "not digits: " + digits);
    } else {
      FUZZ_CHECK(AllDigits(body), "not digits: " + digits);
    }
    // More than 7 digit places would need the exponent form.
    std::size_t places = body.size() - (point == std::string::npos ? 0 : 1);
    FUZZ_CHECK(places <= 7, "more than 7 digit places without an exponent: " + digits);
  } else {
    // d[.ddd]E+XX / E-XX: two exponent digits are enough for any float.
    std::string mant = body.substr(0, e), exp = body.substr(e + 1);
    FUZZ_CHECK(mant.size() == 1 || (mant.size() > 2 && mant[1] == '.' && mant.back() != '0'), "the exponent form's digits: " + digits);
    FUZZ_CHECK(mant[0] >= '1' && mant[0] <= '9', "the exponent form starts with 0: " + digits);
    FUZZ_CHECK(exp.size() == 3 && (exp[0] == '+' || exp[0] == '-') && AllDigits(exp.substr(1)), "the exponent: " + digits);
  }
  FUZZ_CHECK(SignificantCount(e == std::string::npos ? body : body.substr(0, e)) <= 7, "more than 7 significant digits: " + digits);

  // The round trip: the form read back with the real entry is a float whose
  // form is the same text. (Seven digits cannot name every float, so the
  // float itself need not come back, but it must be a near one.)
  std::string trip = FuzzRealRoundTrip(f);
  FUZZ_CHECK(trip.empty(), "the real form does not read back: " + trip);
  float back = 0.0f;
  ConvertReal(digits, back);
  double err = std::fabs(static_cast<double>(back) - static_cast<double>(f));
  FUZZ_CHECK(err <= std::fabs(static_cast<double>(f)) * 6e-7, "the real form is too far from the value: " + digits);
}

void CheckFixed(float f) {
  std::string form = FixedForm(f);
  if (std::isnan(f)) {
    FUZZ_CHECK(form.size() == 4, "the fixed form of NaN: " + form);
    return;
  }
  if (std::isinf(f)) {
    FUZZ_CHECK(form.size() == 4 && form.find("Inf") != std::string::npos, "the fixed form of an infinity: " + form);
    return;
  }
  double tenths = std::fabs(static_cast<double>(f)) * 10.0;
  if (form[0] == '%') {
    // Too wide for four places: only values that round to 100.0 or more, or
    // to -10.0 or less, are written whole.
    FUZZ_CHECK(tenths >= 999.5 || (f < 0 && tenths >= 99.5), "a fixed form that fits was widened: " + form);
    std::string text = form.substr(1);
    FUZZ_CHECK(text.find(' ') == std::string::npos, "blanks in a widened fixed form: " + form);
    if (tenths < 1e15) {
      std::size_t point = text.find('.');
      FUZZ_CHECK(point != std::string::npos && point + 2 == text.size(), "one decimal in a widened form: " + form);
      double v = std::strtod(text.c_str(), nullptr);
      FUZZ_CHECK(std::fabs(v - static_cast<double>(f)) <= 0.05 + 1e-9 * std::fabs(v), "a widened form's value: " + form);
    }
    return;
  }
  FUZZ_CHECK(form.size() == 4, "the fixed form is not four characters: " + form);
  std::size_t first = form.find_first_not_of(' ');
  FUZZ_CHECK(first != std::string::npos, "an empty fixed form");
  std::string text = form.substr(first);
  // One decimal, a digit before the point, the sign taking a digit place.
  FUZZ_CHECK(text.size() >= 3 && text[text.size() - 2] == '.' && text[text.size() - 1] >= '0' &&
                 text[text.size() - 1] <= '9',
             "not one decimal: " + form);
  std::string whole = text.substr(text[0] == '-' ? 1 : 0, text.size() - 2 - (text[0] == '-' ? 1 : 0));
  FUZZ_CHECK(AllDigits(whole) && (whole == "0" || whole[0] != '0'), "the digits before the point: " + form);
  double v = std::strtod(text.c_str(), nullptr);
  FUZZ_CHECK(std::fabs(v - static_cast<double>(f)) <= 0.05 + 1e-12, "the fixed form is not the value to a tenth: " + form);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Four bytes of float, two of a 16-bit integer; what is missing is zero.
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, data, size < 6 ? size : 6);
  uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  int16_t w = static_cast<int16_t>(static_cast<uint16_t>(bytes[4] | bytes[5] << 8));
  CheckWhole(w);
  CheckReal(f);
  CheckFixed(f);
  // The handicap and the card's numbers go through the clamped rounding.
  (void)RoundToInt16Clamped(f);
  int16_t r = 0;
  (void)RoundToInt16(f, r);
  return 0;
}
