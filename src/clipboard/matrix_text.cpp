#include "matrix_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "short_fixed.h"

namespace ge::clipboard {

namespace {

constexpr int kMaxFormatDigits = 3;  // of a width or a precision, as ftos allows

// The longest fixed-point spelling of a double: a sign, 309 integer digits,
// the point and at most 999 decimals.
constexpr size_t kMaxFixedLength = 1 + 309 + 1 + 999;

// Room asked for before each number; snprintf's longer results get more.
constexpr size_t kElementRoom = kMaxFixedLength + 2 + 16;

// Reads at most kMaxFormatDigits digits at *p; false when there are more.
bool SkipDigits(const char *&p, int *value = nullptr) {
  int n = 0;
  int number = 0;
  while (*p >= '0' && *p <= '9') {
    if (++n > kMaxFormatDigits) return false;
    number = number * 10 + (*p - '0');
    ++p;
  }
  if (value != nullptr) *value = number;
  return true;
}

// A format "%[width][.precision]f" and nothing else.
struct PlainFixed {
  int width = 0;
  int precision = 6;
};

bool ParsePlainFixed(const char *format, PlainFixed *plain) {
  const char *p = format;
  if (*p++ != '%') return false;
  if (!SkipDigits(p, &plain->width)) return false;
  if (*p == '.') {
    ++p;
    if (!SkipDigits(p, &plain->precision)) return false;
  }
  return p[0] == 'f' && p[1] == '\0';
}

// The growing text, written in place: room is asked for, then the
// characters really written are committed. Leaves *text exactly as long as
// what was committed.
class TextSink {
 public:
  TextSink(std::string *text, size_t expected) : text_(text), used_(text->size()) {
    text_->resize(used_ + expected);
  }
  ~TextSink() { text_->resize(used_); }
  TextSink(const TextSink &) = delete;
  TextSink &operator=(const TextSink &) = delete;

  char *Room(size_t n) {
    if (text_->size() - used_ < n) text_->resize(std::max(used_ + n, 2 * text_->size()));
    return &(*text_)[used_];
  }
  size_t RoomLeft() const { return text_->size() - used_; }
  void Commit(size_t n) { used_ += n; }
  size_t used() const { return used_; }

 private:
  std::string *text_;
  size_t used_;
};

// Writes one number with its separator through snprintf.
void AppendPrinted(TextSink &sink, const char *elementFormat, double value) {
  char *room = sink.Room(kElementRoom);
  int needed = std::snprintf(room, sink.RoomLeft(), elementFormat, value);
  if (needed < 0) return;  // an encoding error writes nothing
  if (static_cast<size_t>(needed) >= sink.RoomLeft()) {
    room = sink.Room(static_cast<size_t>(needed) + 1);
    std::snprintf(room, sink.RoomLeft(), elementFormat, value);
  }
  sink.Commit(static_cast<size_t>(needed));
}

// Writes numbers as "%<width>.<precision>f" does, each with its separator.
// Finite numbers go without printf, with the same correctly rounded digits:
// ShortFixed's integer arithmetic for the usual sizes, to_chars for the
// rest; the field is filled with blanks on the left. NaN and infinities are
// spelled by snprintf, once for each bit pattern in a row (a matrix of
// missing values holds one pattern).
class FixedWriter {
 public:
  FixedWriter(const PlainFixed &plain, const char *format) : plain_(plain), format_(format) {}

  void Append(TextSink &sink, double value, const char *separator, size_t separatorLength) {
    const char *digits = digits_;
    size_t length;
    if ((length = ShortFixed(value, plain_.precision, digits_)) != 0) {
      // the usual sizes: integer arithmetic
    } else if (std::isfinite(value)) {
      std::to_chars_result r = std::to_chars(digits_, digits_ + sizeof digits_, value,
                                             std::chars_format::fixed, plain_.precision);
      length = static_cast<size_t>(r.ptr - digits_);
    } else {
      digits = Special(value, &length);
    }
    size_t width = static_cast<size_t>(plain_.width);
    size_t padding = length < width ? width - length : 0;
    char *room = sink.Room(padding + length + separatorLength);
    memset(room, ' ', padding);
    memcpy(room + padding, digits, length);
    memcpy(room + padding + length, separator, separatorLength);
    sink.Commit(padding + length + separatorLength);
  }

  // At least the characters Append writes for a finite value, separator
  // included: a sign, the integer digits that 2's exponent allows plus one
  // for a carry of the rounding, the point and the decimals.
  size_t Bound(double value) const {
    size_t length = 2 + static_cast<size_t>(plain_.precision) + 2 + 2;
    int exponent = 0;
    if (std::isfinite(value) && std::fabs(value) >= 1.0) {
      std::frexp(value, &exponent);
      length += static_cast<size_t>(exponent) * 1234 / 4096 + 1;  // 1234 / 4096 > log10(2)
    }
    return std::max(length, static_cast<size_t>(plain_.width) + 2);
  }

 private:
  // The printf spelling of a NaN or an infinity, padding included.
  const char *Special(double value, size_t *length) {
    std::uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    if (!specialValid_ || bits != specialBits_) {
      int n = std::snprintf(special_, sizeof special_, format_, value);
      specialLength_ = n > 0 ? std::min(static_cast<size_t>(n), sizeof special_ - 1) : 0;
      specialBits_ = bits;
      specialValid_ = true;
    }
    *length = specialLength_;
    return special_;
  }

  PlainFixed plain_;
  const char *format_;
  char digits_[kMaxFixedLength];
  bool specialValid_ = false;
  std::uint64_t specialBits_ = 0;
  char special_[kElementRoom];
  size_t specialLength_ = 0;
};

// Room for the whole text, so that it is written without growing: the sum
// of the bounds of the values for plain fixed formats, read only as far as
// the writer would read them under `limit`; for other formats the text of
// numbers that fill a 16-character field.
size_t ExpectedLength(const double *data, size_t count, size_t cols, const FixedWriter *fixed,
                      size_t limit) {
  size_t bounded =
      std::min(limit, std::numeric_limits<size_t>::max() - kElementRoom) + kElementRoom;
  if (fixed == nullptr) {
    constexpr size_t kStartCap = size_t{64} << 20;
    double estimate = 17.0 * static_cast<double>(count) + static_cast<double>(count / cols) + 2;
    return static_cast<size_t>(
        std::min({estimate, static_cast<double>(kStartCap), static_cast<double>(bounded)}));
  }
  size_t total = 1;
  for (size_t i = 0; i < count && total <= limit; ++i) total += fixed->Bound(data[i]);
  return std::min(total, bounded);
}

}  // namespace

bool IsNumberFormat(const char *format) {
  if (format == nullptr || strlen(format) > kMaxNumberFormatLength) return false;
  int conversions = 0;
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && strchr("-+ #0", *p) != nullptr) ++p;
    if (!SkipDigits(p)) return false;
    if (*p == '.') {
      ++p;
      if (!SkipDigits(p)) return false;
    }
    if (*p == 'l') ++p;
    if (*p == '\0' || strchr("fFeEgGaA", *p) == nullptr) return false;
    ++conversions;
  }
  return conversions == 1;
}

int DimensionFromDouble(double value) {
  if (!(value >= 1.0)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

bool AppendMatrixText(std::string *text, const double *data, int rows, int cols, const char *format,
                      size_t limit) {
  if (rows < 1 || cols < 1) return true;
  // The number format followed by each separator, for snprintf.
  char withTab[256];
  char withLineEnd[256];
  std::snprintf(withTab, sizeof withTab, "%s\t", format);
  std::snprintf(withLineEnd, sizeof withLineEnd, "%s\r\n", format);
  PlainFixed plain;
  std::optional<FixedWriter> fixed;
  if (ParsePlainFixed(format, &plain)) fixed.emplace(plain, format);

  const size_t columns = static_cast<size_t>(cols);
  const size_t count = columns <= std::numeric_limits<size_t>::max() / static_cast<size_t>(rows)
                           ? static_cast<size_t>(rows) * columns
                           : std::numeric_limits<size_t>::max();
  TextSink sink(text, ExpectedLength(data, count, columns, fixed ? &*fixed : nullptr, limit));
  const size_t start = sink.used();
  for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
    const double *row = data + r * columns;
    for (size_t c = 0; c < columns; ++c) {
      bool last = c + 1 == columns;
      if (fixed) {
        fixed->Append(sink, row[c], last ? "\r\n" : "\t", last ? 2 : 1);
      } else {
        AppendPrinted(sink, last ? withLineEnd : withTab, row[c]);
      }
      if (sink.used() - start > limit) return false;
    }
  }
  return true;
}

}  // namespace ge::clipboard
