// The matrix text form: layout, the bytes of each number, the formats it
// accepts, and the limit that stops it.
#include "matrix_text.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "short_fixed.h"

namespace {

using ge::clipboard::AppendMatrixText;
using ge::clipboard::IsNumberFormat;

std::string Text(const std::vector<double> &values, int rows, int cols,
                 const char *format = "%16.8f") {
  std::string text;
  EXPECT_TRUE(AppendMatrixText(&text, values.data(), rows, cols, format, text.max_size()));
  return text;
}

// What printf makes of the same values, one call per number.
std::string Printed(const std::vector<double> &values, int rows, int cols, const char *format) {
  std::string text;
  char piece[2048];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      snprintf(piece, sizeof piece, format, values[static_cast<size_t>(r * cols + c)]);
      text += piece;
      text += c + 1 < cols ? "\t" : "\r\n";
    }
  }
  return text;
}

double Missing() {
  const std::uint64_t bits = 0x7FFFFFFF00000000ull;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(MatrixText, RowsOfTabSeparatedFieldsEndedByCrLf) {
  std::string text = Text({1, 2, 3, 4}, 2, 2);
  EXPECT_EQ(text,
            "      1.00000000\t      2.00000000\r\n"
            "      3.00000000\t      4.00000000\r\n");
  EXPECT_EQ(text.size(), 70u);
  EXPECT_EQ(Text({1, 2}, 1, 2).size(), 35u);
  EXPECT_EQ(Text({-0.5}, 1, 1), "     -0.50000000\r\n");
  EXPECT_EQ(Text({1, 2}, 0, 2), "") << "no rows, no text";
  EXPECT_EQ(Text({1, 2}, 2, 0), "");
}

TEST(MatrixText, WideNumbersOverflowTheirFieldInFull) {
  EXPECT_EQ(Text({12345678.5}, 1, 1), "12345678.50000000\r\n") << "eight digits: 17 characters";
  EXPECT_EQ(Text({-1234567.25}, 1, 1), "-1234567.25000000\r\n") << "seven and a minus sign";
  EXPECT_EQ(Text({1e20, 1}, 1, 2), "100000000000000000000.00000000\t      1.00000000\r\n");
}

// Every number comes out exactly as this platform's printf spells it,
// including the rounding of the last digit, negative zeros, and the
// fallback's NaN and infinities.
TEST(MatrixText, EveryNumberHasThePrintfBytes) {
  const double table[] = {0.0,
                          -0.0,
                          -1e-10,  // rounds to a negative zero
                          0.000000005,
                          0.123456785,
                          2.5e-9,
                          1.0 / 3,
                          9007199254740993.0,
                          1e300,
                          -1.7976931348623157e308,
                          5e-324,
                          Missing(),
                          -Missing(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double value : table) {
    EXPECT_EQ(Text({value}, 1, 1), Printed({value}, 1, 1, "%16.8f")) << value;
  }
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<double> specials = {Missing(), -Missing(), infinity, Missing(), -infinity, 1};
  EXPECT_EQ(Text(specials, 2, 3, "%9.2f"), Printed(specials, 2, 3, "%9.2f"));
  const std::vector<double> missing(6, Missing());  // one spelling, kept for the next
  EXPECT_EQ(Text(missing, 2, 3, "%9.2f"), Printed(missing, 2, 3, "%9.2f"));

  // Exact halfway cases of the last decimal, which printf rounds to even:
  // an odd number of 512ths for 8 decimals (1/512 is 0.001953125), of
  // 128ths for 6.
  std::vector<double> eighths, sixths;
  for (int j = -3000; j < 3000; ++j) {
    eighths.push_back(j / 512.0 + 1000 * (j % 7));
    sixths.push_back(j / 128.0);
  }
  EXPECT_EQ(Text(eighths, 100, 60), Printed(eighths, 100, 60, "%16.8f"));
  EXPECT_EQ(Text(sixths, 100, 60, "%.6f"), Printed(sixths, 100, 60, "%.6f"));

  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-14, 17);
  std::vector<double> values(20000);
  for (double &value : values) value = mantissa(random) * std::pow(10.0, exponent(random));
  EXPECT_EQ(Text(values, 400, 50), Printed(values, 400, 50, "%16.8f"));
  EXPECT_EQ(Text(values, 100, 200, "%.3f"), Printed(values, 100, 200, "%.3f"));
  EXPECT_EQ(Text(values, 100, 200, "%9f"), Printed(values, 100, 200, "%9f"));
}

// The integer path on its own: every precision it takes, values from
// subnormal to the edge of its range, and the values it leaves to others.
TEST(MatrixText, ShortFixedDigitsAreThoseOfPrintfWhereItAnswers) {
  using ge::clipboard::ShortFixed;
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> exponent(-1074, 60);
  std::uniform_real_distribution<double> mantissa(1, 2);
  int answered = 0;
  for (int i = 0; i < 200000; ++i) {
    double value = std::ldexp(mantissa(random), exponent(random)) * (i % 2 ? -1 : 1);
    if (i % 5 == 0) value = std::ldexp(std::round(std::ldexp(value, 20)), -20);  // ties
    int precision = i % (ge::clipboard::kMaxShortFixedPrecision + 1);
    char digits[ge::clipboard::kShortFixedRoom];
    size_t length = ShortFixed(value, precision, digits);
    if (length == 0) {
      EXPECT_TRUE(std::fabs(value) >= 0x1p52 ||
                  std::fabs(value) * std::pow(10.0, precision) >= 9.2e18 * 0.999)
          << value;
      continue;
    }
    ++answered;
    char printed[400];
    snprintf(printed, sizeof printed, "%.*f", precision, value);
    ASSERT_EQ(std::string(digits, length), printed) << precision << " " << value;
  }
  EXPECT_GT(answered, 100000);
  char digits[ge::clipboard::kShortFixedRoom];
  EXPECT_EQ(ShortFixed(4503599627370496.0, 0, digits), 0u) << "2^52 has no fraction bits";
  EXPECT_EQ(ShortFixed(Missing(), 8, digits), 0u);
  EXPECT_EQ(ShortFixed(std::numeric_limits<double>::infinity(), 8, digits), 0u);
  EXPECT_EQ(ShortFixed(1.0, 10, digits), 0u);
  ASSERT_EQ(ShortFixed(-0.0, 2, digits), 5u);
  EXPECT_EQ(std::string(digits, 5), "-0.00");
}

TEST(MatrixText, OtherFormatsAreThoseOfPrintf) {
  const std::vector<double> values = {1.5, -2.25, 1e-7, Missing(), 123456.0, 0};
  // "%8.3f;" and "%.f" are fixed formats too, the first with a text after
  // its conversion; "%300.2e" is wider than the room kept for a number.
  for (const char *format : {"%-12.3e", "x=%g;", "%%%+5.1f", "%.0f", "%#.0f", "%010.2lf", "%A",
                             "%8.3f;", "%.f", "%300.2e"}) {
    EXPECT_EQ(Text(values, 2, 3, format), Printed(values, 2, 3, format)) << format;
  }
}

TEST(MatrixText, FormatsHoldExactlyOneFloatingConversion) {
  const std::string longest = std::string(251, 'x') + "%f";
  const struct {
    std::string format;
    bool accepted;
  } cases[] = {
      {"%16.8f", true},    {"%e", true},    {"%5.2f%%", true},      {"%lf", true},
      {"[%-+ #0G]", true}, {longest, true}, {longest + "x", false}, {"%d", false},
      {"%s", false},       {"%n", false},   {"%f %f", false},       {"%*f", false},
      {"%.*f", false},     {"%Lf", false},  {"%1234f", false},      {"%.1234f", false},
      {"plain", false},    {"%%", false},   {"%", false},           {"%f%", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsNumberFormat(c.format.c_str()), c.accepted) << c.format;
  EXPECT_FALSE(IsNumberFormat(nullptr));
}

TEST(MatrixText, StopsAtTheLimitBeforeReadingFurther) {
  std::string text;
  EXPECT_TRUE(AppendMatrixText(&text, std::vector<double>{1, 2}.data(), 1, 2, "%16.8f", 35));
  EXPECT_EQ(text.size(), 35u) << "exactly the limit fits";
  text.clear();
  EXPECT_FALSE(AppendMatrixText(&text, std::vector<double>{1, 2}.data(), 1, 2, "%16.8f", 34));

  // The dimensions claim far more values than there are: the text fills
  // the limit within the first of them, and nothing past them is read (the
  // sanitizer build would see such a read).
  const std::vector<double> four = {1, 2, 3, 4};
  text.clear();
  EXPECT_FALSE(AppendMatrixText(&text, four.data(), 1000, 1000, "%16.8f", 40));
  text.clear();
  EXPECT_FALSE(AppendMatrixText(&text, four.data(), 1000, 1000, "x%g", 7));
}

TEST(MatrixText, DimensionsAreTruncatedTowardZero) {
  using ge::clipboard::DimensionFromDouble;
  EXPECT_EQ(DimensionFromDouble(2.9), 2);
  EXPECT_EQ(DimensionFromDouble(1.0), 1);
  EXPECT_EQ(DimensionFromDouble(0.99), 0);
  EXPECT_EQ(DimensionFromDouble(-3), 0);
  EXPECT_EQ(DimensionFromDouble(std::nan("")), 0);
  EXPECT_EQ(DimensionFromDouble(1e20), std::numeric_limits<int>::max());
}

}  // namespace
