#include "matrix_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// Writes one finite number as "%<width>.<precision>f" does, with its
// separator, without printf: to_chars gives the same correctly rounded
// digits, and the field is filled with blanks on the left.
void AppendFixed(TextSink &sink, const PlainFixed &plain, double value, const char *separator,
                 size_t separatorLength) {
  char digits[kMaxFixedLength];
  std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value,
                                         std::chars_format::fixed, plain.precision);
  size_t length = static_cast<size_t>(r.ptr - digits);
  size_t width = static_cast<size_t>(plain.width);
  size_t padding = length < width ? width - length : 0;
  char *room = sink.Room(padding + length + separatorLength);
  memset(room, ' ', padding);
  memcpy(room + padding, digits, length);
  memcpy(room + padding + length, separator, separatorLength);
  sink.Commit(padding + length + separatorLength);
}

size_t ExpectedLength(int rows, int cols, size_t limit) {
  // Close to the text of numbers that fill a 16-character field; the sink
  // grows when they are wider, and never starts beyond what the limit allows.
  constexpr size_t kStartCap = size_t{64} << 20;
  double estimate = (17.0 * cols + 1.0) * rows + 2.0;
  double cap = std::min(static_cast<double>(kStartCap), static_cast<double>(limit) + kElementRoom);
  return static_cast<size_t>(std::min(estimate, cap));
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
  bool fast = ParsePlainFixed(format, &plain);

  TextSink sink(text, ExpectedLength(rows, cols, limit));
  const size_t start = sink.used();
  const size_t columns = static_cast<size_t>(cols);
  for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
    const double *row = data + r * columns;
    for (size_t c = 0; c < columns; ++c) {
      bool last = c + 1 == columns;
      double value = row[c];
      if (fast && std::isfinite(value)) {
        AppendFixed(sink, plain, value, last ? "\r\n" : "\t", last ? 2 : 1);
      } else {
        AppendPrinted(sink, last ? withLineEnd : withTab, value);
      }
      if (sink.used() - start > limit) return false;
    }
  }
  return true;
}

}  // namespace ge::clipboard
