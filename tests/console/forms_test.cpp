/*
 * Checks the conversions between numbers, texts and typed lines against tables of input and
 * expected result. One group turns int16_t and float values into output text, where the sign
 * column and the blanks count as part of the result; another turns a typed line into a value and
 * an EntryResult of Ok, Redo or Overflow. The rest cover rounding to int16_t, reading a leading
 * number, upper-casing and building a comma-separated line. The tests share no state and may run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/forms.h"

namespace {

struct FloatCase { float Value; const char* Expected; };

TEST(NumberForms, WholeNumbersHaveASignOrBlankBeforeAndABlankAfter) {
  const struct { int16_t Value; const char* Form; const char* Text; } cases[] = {
      {5, " 5 ", " 5"}, {-12, "-12 ", "-12"}, {0, " 0 ", " 0"},
      {32767, " 32767 ", " 32767"}, {-32768, "-32768 ", "-32768"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholeForm(c.Value), c.Form) << c.Value;
    EXPECT_EQ(WholeToText(c.Value), c.Text) << c.Value;
  }
}

TEST(NumberForms, RealNumbersShowAtMostSevenSignificantDigits) {
  // Seven digit places is the limit, counted with the zeros behind the point: .0000001 has seven
  // and stays plain, while 0.01234567 would need eight and goes to exponent form. 14.591997 rounds
  // to 14.59200 at seven digits, and the trailing zeros are then dropped.
  const FloatCase cases[] = {
      {71.5f, " 71.5 "}, {113.0f, " 113 "}, {0.25f, " .25 "}, {-0.5f, "-.5 "},
      {0.0f, " 0 "}, {-0.0f, " 0 "}, {71.2f, " 71.2 "}, {12.48f, " 12.48 "},
      {0.1f, " .1 "}, {1234567.0f, " 1234567 "}, {14.591997f, " 14.592 "},
      {-2.0f, "-2 "}, {9999999.0f, " 9999999 "},
      // more than 7 digit places: exponent form
      {12345678.0f, " 1.234568E+07 "}, {1e7f, " 1E+07 "}, {1e8f, " 1E+08 "},
      {0.0000001f, " .0000001 "}, {0.00000015f, " 1.5E-07 "}, {1e-8f, " 1E-08 "},
      {0.01234567f, " 1.234567E-02 "}, {3.4028235e38f, " 3.402823E+38 "},
      {1.4e-45f, " 1.401298E-45 "},  // the least subnormal
      // exact halves at the eighth digit go to the even seventh
      {1234567.5f, " 1234568 "}, {1234566.5f, " 1234566 "}, {123456.25f, " 123456.2 "},
      {-123456.75f, "-123456.8 "}, {12345675.0f, " 1.234568E+07 "}, {12345665.0f, " 1.234566E+07 "},
      // just below a power of ten: seven nines, or rounded up into the next
      // decade (0.01f is 0.0099999998, 1e-6f is 9.99999997E-07)
      {99999.9921875f, " 99999.99 "}, {-9.99999940e-1f, "-.9999999 "},
      {0.01f, " .01 "}, {-1e-6f, "-.000001 "},
  };
  for (const auto& c : cases) EXPECT_EQ(RealForm(c.Value), c.Expected) << c.Value;
}

TEST(NumberForms, RealFormOfNonNumbersDoesNotCrash) {
  EXPECT_EQ(RealForm(std::numeric_limits<float>::quiet_NaN()), " NaN ");
  EXPECT_EQ(RealForm(std::numeric_limits<float>::infinity()), " Inf ");
  EXPECT_EQ(RealForm(-std::numeric_limits<float>::infinity()), "-Inf ");
}

TEST(NumberForms, FixedOneDecimalIsFourCharactersOrPercentAndTheWholeValue) {
  const FloatCase cases[] = {
      {5.0f, " 5.0"}, {0.4f, " 0.4"}, {-2.5f, "-2.5"}, {12.34f, "12.3"},
      {0.0f, " 0.0"}, {99.96f, "%100.0"}, {9.44f, " 9.4"}, {12.35f, "12.4"},
      {14.591997f, "14.6"}, {-10.0f, "%-10.0"}, {99.94f, "99.9"}, {0.05f, " 0.1"},
      {2.25f, " 2.3"},  // an exact half rounds away from zero
      {123456.7f, "%123456.7"}, {1e20f, "%1E+20"},
      {std::numeric_limits<float>::quiet_NaN(), " NaN"},
      {std::numeric_limits<float>::infinity(), " Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedForm(c.Value), c.Expected) << c.Value;
}

TEST(TextServices, TextToNumberReadsTheLongestLeadingNumber) {
  // An exponent is not read here, so "1E3" stops at the E and gives 1, whereas ConvertWhole below
  // takes "1e3" as 1000.
  const struct { const char* Text; double Value; } cases[] = {
      {" 5 ", 5}, {"7", 7}, {"abc", 0}, {"", 0}, {" -2.5x", -2.5}, {"+4", 4},
      {".", 0}, {"1E3", 1}, {" 20", 20}, {"12.", 12}, {"-.5", -0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.Text), c.Value) << c.Text;
}

TEST(TextServices, UpperCasingTouchesOnlyAToZ) {
  EXPECT_EQ(UpperCase("smith-jones 1\x82"), "SMITH-JONES 1\x82");
}

TEST(TextServices, ComparisonIsByUnsignedCode) {
  EXPECT_LT(std::string("SMITH"), std::string("SMITHERS"));
  // std::string compares characters as unsigned char, so 0x82 sorts behind "Z" even where plain
  // char is signed.
  EXPECT_LT(std::string("Z"), std::string("\x82"));
}

TEST(Rounding, HalvesGoToEvenAndNothingOutsideTheRangeConverts) {
  // The range is tested on the rounded value: -32768.5 is a tie that goes to the even -32768 and
  // passes, while 32767.5 would go to 32768 and is refused.
  const struct { double Value; bool Ok; int16_t Result; } cases[] = {
      {2.5, true, 2}, {3.5, true, 4}, {0.6, true, 1}, {0.4, true, 0}, {-0.5, true, 0},
      {19.5, true, 20}, {20.5, true, 20}, {32767.4, true, 32767}, {32767.5, false, 0},
      {-32768.5, true, -32768}, {-32769.0, false, 0},
      {std::nan(""), false, 0}, {INFINITY, false, 0}, {-INFINITY, false, 0},
  };
  for (const auto& c : cases) {
    int16_t out = 0;
    EXPECT_EQ(RoundToInt16(c.Value, out), c.Ok) << c.Value;
    if (c.Ok) {
      EXPECT_EQ(out, c.Result) << c.Value;
    }
  }
  // The clamped form has no way to report failure, so NaN becomes 0 and values beyond the range
  // become the nearer limit.
  EXPECT_EQ(RoundToInt16Clamped(std::nan("")), 0);
  EXPECT_EQ(RoundToInt16Clamped(1e9), 32767);
  EXPECT_EQ(RoundToInt16Clamped(-INFINITY), -32768);
  EXPECT_EQ(RoundToInt16Clamped(2.5), 2);
}

TEST(EntryConversion, Texts) {
  const struct { const char* Line; EntryResult Result; const char* Text; } cases[] = {
      {"Smith", EntryResult::Ok, "Smith"},
      {"  Smith  ", EntryResult::Ok, "Smith"},
      {"Smith, John", EntryResult::Redo, ""},
      {"\"Smith, John\"", EntryResult::Ok, "Smith, John"},
      {"  \"  quoted  \"  ", EntryResult::Ok, "  quoted  "},
      {"\"abc\" x", EntryResult::Redo, ""},
      {"\"open", EntryResult::Ok, "open"},
      {"", EntryResult::Ok, ""},
  };
  for (const auto& c : cases) {
    // The starting text differs from the expected results, so the empty line passes only if
    // ConvertText really stores an empty text.
    std::string out = "unchanged";
    EXPECT_EQ(ConvertText(c.Line, out), c.Result) << c.Line;
    if (c.Result == EntryResult::Ok) {
      EXPECT_EQ(out, c.Text) << c.Line;
    }
  }
}

TEST(EntryConversion, WholeNumbers) {
  // A blank line counts as 0 rather than as an error. Redo means the text is not one number,
  // Overflow that it is a number outside int16_t; 1e400 is even beyond a double and must still be
  // told apart from Redo.
  const struct { const char* Line; EntryResult Result; int16_t Value; } cases[] = {
      {"12", EntryResult::Ok, 12}, {" 12 ", EntryResult::Ok, 12},
      {"", EntryResult::Ok, 0}, {"-32768", EntryResult::Ok, -32768},
      {"2.5", EntryResult::Ok, 2}, {"1e3", EntryResult::Ok, 1000},
      {"12abc", EntryResult::Redo, 0}, {"abc", EntryResult::Redo, 0},
      {"12,3", EntryResult::Redo, 0}, {"-", EntryResult::Redo, 0},
      {"40000", EntryResult::Overflow, 0}, {"-32769", EntryResult::Overflow, 0},
      {"1e400", EntryResult::Overflow, 0},
  };
  for (const auto& c : cases) {
    int16_t out = 99;
    EXPECT_EQ(ConvertWhole(c.Line, out), c.Result) << c.Line;
    if (c.Result == EntryResult::Ok) {
      EXPECT_EQ(out, c.Value) << c.Line;
    }
  }
}

TEST(EntryConversion, RealNumbers) {
  // D is accepted as an exponent letter like E. 1e39 fits a double but not a float, whose largest
  // value is about 3.4E+38, so it must give Overflow and not infinity.
  const struct { const char* Line; EntryResult Result; float Value; } cases[] = {
      {"71.5", EntryResult::Ok, 71.5f}, {".25", EntryResult::Ok, 0.25f},
      {"", EntryResult::Ok, 0.0f}, {"1.234568E+07", EntryResult::Ok, 12345680.0f},
      {"1D2", EntryResult::Ok, 100.0f}, {"113 ", EntryResult::Ok, 113.0f},
      {"x", EntryResult::Redo, 0}, {"7 1", EntryResult::Redo, 0},
      {"1e39", EntryResult::Overflow, 0},
  };
  for (const auto& c : cases) {
    float out = -1;
    EXPECT_EQ(ConvertReal(c.Line, out), c.Result) << c.Line;
    if (c.Result == EntryResult::Ok) {
      EXPECT_EQ(out, c.Value) << c.Line;
    }
  }
}

TEST(DelimitedLine, QuotesTextsAndWritesNumbersWithoutBlanks) {
  std::string line = "\"A\"\r\n";  // a line written before stays as it was
  // The first field after a finished line gets no comma in front; later ones do. The blanks at the
  // end of the ten characters are kept inside the quotes.
  AddDelimText(line, "SMITH, J  ", 10);
  AddDelimWhole(line, 85);
  AddDelimReal(line, 71.2f);
  AddDelimWhole(line, -3);
  AddDelimReal(line, -12.48f);
  AddDelimReal(line, 0.0f);
  AddDelimWhole(line, 0);
  AddDelimReal(line, 1e-8f);
  AddDelimText(line, "", 0);
  EndDelimitedLine(line);
  EXPECT_EQ(line, "\"A\"\r\n\"SMITH, J  \",85,71.2,-3,-12.48,0,0,1E-08,\"\"\r\n");
}

}  // namespace
