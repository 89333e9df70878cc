/*
 * Turns numbers, matrices and texts into characters appended to a caller's string, or formats one
 * number by a C format that a program supplies. AppendValue walks a value row by row and hands its
 * numbers to AppendNumber, which builds each one in a local buffer and pads it to the field.
 * FormatWithC stands apart: it accepts a format only after reading it completely, because the
 * string then goes to snprintf as it is.
 */
#include "printing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "limits.h"
#include "ops.h"

namespace mtengrt {
namespace interp {

// Blanks go in front and a number wider than the field is never cut: at width 16 and precision 8,
// 1.5 becomes six blanks and `1.50000000`.
void AppendNumber(std::string &out, double x, const PrintFormat &format) {
  // The longest fixed form: 309 integer digits, a sign, a point and the
  // precision's digits.
  char digits[kMaxPrecision + 340];
  std::size_t length;
  if (std::isnan(x)) {
    digits[0] = '.';
    length = 1;
  } else {
    // to_chars is %.*f without the locale's decimal point.
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, x,
                                                 std::chars_format::fixed, format.precision);
    length = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - digits) : 0;
  }
  if (length < static_cast<std::size_t>(format.width)) {
    out.append(static_cast<std::size_t>(format.width) - length, ' ');
  }
  out.append(digits, length);
}

void AppendValue(std::string &out, const Val &v, const PrintFormat &format) {
  if (v.isNum()) {
    AppendNumber(out, v.num, format);
    return;
  }
  // Text elements are joined by one blank without padding, so `format.width` affects numbers only.
  if (IsText(v)) {
    const TextView t = Text(v, "print");
    for (int r = 0; r < t.rows; ++r) {
      if (r > 0) out += '\n';
      for (int c = 0; c < t.cols; ++c) {
        if (c > 0) out += ' ';
        std::size_t length;
        const char *s = t.At(static_cast<std::size_t>(r) * t.cols + c, length);
        out.append(s, length);
      }
      // The length checked is that of all of `out`, including what the caller had in it before.
      CheckElements(out.size());
    }
    return;
  }
  const MatView m = Matrix(v, "print");
  for (int r = 0; r < m.rows; ++r) {
    if (r > 0) out += '\n';
    for (int c = 0; c < m.cols; ++c) {
      if (c > 0) out += ' ';
      AppendNumber(out, m.data[static_cast<std::size_t>(r) * m.cols + c], format);
    }
    CheckElements(out.size());
  }
}

std::string FormatWithC(double x, const std::string &format, double w, double p) {
  // Checked piece by piece: only flags, a width, a precision and one
  // floating conversion may follow a single %.
  int conversions = 0;
  bool starWidth = false;
  bool starPrecision = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    // `%%` prints a percent sign and takes no argument, so it isn't counted as a conversion.
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
    // Moves the shared `i` past at most three digits; a fourth is refused, so a literal width or
    // precision stays below 1000.
    auto digits = [&]() {
      int n = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        ++i;
        if (++n > 3) ThrowWhat(kBadArgument, "ftos: width or precision too large");
      }
    };
    if (i < format.size() && format[i] == '*') {
      starWidth = true;
      ++i;
    } else {
      digits();
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        starPrecision = true;
        ++i;
      } else {
        digits();
      }
    }
    // `l` changes nothing before a floating conversion. `L` fails the next test; it would make
    // snprintf read a long double where a double is passed.
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size() || std::strchr("fFeEgGaA", format[i]) == nullptr) {
      ThrowWhat(kBadArgument, "ftos needs one floating conversion in its format");
    }
    ++conversions;
  }
  if (conversions != 1) ThrowWhat(kBadArgument, "ftos needs one floating conversion in its format");
  // strchr also matches the terminator of its list, so an embedded NUL can pass the tests above;
  // it has to be refused here, as snprintf would stop reading at it.
  if (format.find('\0') != std::string::npos) ThrowWhat(kBadArgument, "ftos format");
  // A `*` takes a whole number within the engine's print limits; anything
  // else is refused, never cut to fit. (C reads any negative precision as
  // none given, so those all mean -1.)
  auto starValue = [](double v, int low, int high, const char *what) {
    // Written as a negated condition so that NaN fails too; the range is settled before the cast
    // to int.
    if (!(v == std::floor(v) && v >= low && v <= high)) {
      ThrowWhat(kBadArgument, std::string("ftos: * ") + what + " must be a whole number from " +
                                  std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<int>(v);
  };
  const int width = starWidth ? starValue(w, -kMaxWidth, kMaxWidth, "width") : 0;
  // A precision of -7 becomes -1, while -2.5 isn't whole, is passed on unchanged and is refused.
  const int precision = starPrecision ? starValue(p < 0 && p == std::floor(p) ? -1 : p, -1,
                                                  kMaxPrecision, "precision")
                                      : 0;
  // The arguments must match the stars in number and order: width, precision, then x.
  auto print = [&](char *buffer, std::size_t size) {
    if (starWidth && starPrecision)
      return std::snprintf(buffer, size, format.c_str(), width, precision, x);
    if (starWidth) return std::snprintf(buffer, size, format.c_str(), width, x);
    if (starPrecision) return std::snprintf(buffer, size, format.c_str(), precision, x);
    return std::snprintf(buffer, size, format.c_str(), x);
  };
  // The first call only measures. For `%*.*f` with w = 8, p = 2 and x = 3.14159 it returns 8, and
  // the second call writes four blanks and `3.14`.
  const int needed = print(nullptr, 0);
  if (needed < 0) ThrowWhat(kBadArgument, "ftos format");
  CheckElements(static_cast<std::uint64_t>(needed));
  // One character more than needed, for the NUL that snprintf writes; the resize drops it again.
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  print(&out[0], out.size());
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

}  // namespace interp
}  // namespace mtengrt
