// Fuzzes number formats through matrix_to_string and the engine's ftos.
// A format that either accepts must hold exactly one floating conversion
// (no %n, %s or any other), with no width or precision beyond three digits;
// anything else is refused with a report or an engine error, and the text
// never passes the room it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bridge_fuzz_support.h"
#include "mtengrt/interp/printing.h"

using fuzzsupport::Check;

namespace {

// The conversions of a format: the character that ends each % other than
// %%, and the longest width or precision in digits. Written without the
// parsers under test: flags, then a width, then a precision, then a length.
struct Conversions {
  std::string letters;
  std::size_t longestDigits = 0;
  bool star = false;  // a width or precision taken from an argument
};

Conversions ConversionsOf(const std::string &format) {
  Conversions found;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr) ++j;
    auto number = [&] {
      std::size_t digits = 0;
      if (j < format.size() && format[j] == '*') ++j, found.star = true;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j, ++digits;
      if (digits > found.longestDigits) found.longestDigits = digits;
    };
    number();
    if (j < format.size() && format[j] == '.') ++j, number();
    while (j < format.size() && format[j] == 'l') ++j;
    found.letters += j < format.size() ? format[j] : '\0';
    i = j;
  }
  return found;
}

bool OneFloatingConversion(const Conversions &c) {
  return c.letters.size() == 1 && std::strchr("fFeEgGaA", c.letters[0]) != nullptr &&
         c.letters[0] != '\0';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartBridge();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 1024) return 0;
  fuzzsupport::Bytes bytes(data, size);
  const double value = bytes.Double();
  const double width = static_cast<double>(bytes.Int() % 3000);
  const double precision = static_cast<double>(bytes.Int() % 3000);
  const std::size_t room = bytes.Byte() * 4;
  const int rows = bytes.Byte() % 4, cols = bytes.Byte() % 4;
  const std::string format = bytes.Text(400);
  const Conversions conversions = ConversionsOf(format);

  // The bridge: a matrix of rows x cols copies of value.
  std::vector<double> matrix(static_cast<std::size_t>(rows * cols) + 1, value);
  const double dims[2] = {static_cast<double>(rows), static_cast<double>(cols)};
  std::vector<char> out(room + 1, ' ');
  out[room] = '\0';
  double result = -1.0;
  int status = matrix_to_string(&result, out.data(), format.c_str(), matrix.data(), dims);
  Check(status == 0 || status == 1, "matrix_to_string status");
  if (status == 0) {
    Check(OneFloatingConversion(conversions) && conversions.longestDigits <= 3 && !conversions.star,
          "matrix_to_string took a format it must refuse");
    Check(result >= 0 && result <= static_cast<double>(room), "matrix_to_string length");
    Check(std::strlen(out.data()) == static_cast<std::size_t>(result), "matrix_to_string text");
  } else {
    Check(result == 0.0, "a refused matrix_to_string left a result");
  }
  fuzzsupport::CheckErrorText();

  // The engine's ftos, with `*` taking width and precision.
  try {
    std::string text = mtengrt::interp::FormatWithC(value, format, width, precision);
    Check(OneFloatingConversion(conversions) && conversions.longestDigits <= 3,
          "ftos took a format it must refuse");
    Check(text.size() < 4096, "ftos made a text longer than its width allows");
  } catch (const std::exception &) {
    // refused: the engine error a program sees
  }
  return 0;
}
