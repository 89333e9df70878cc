/*
 * Turns CSV text into a matrix of doubles, stored row after row. ParseCsv cuts the text into
 * numbered lines, picks one separator from the first of them, splits each row into fields with
 * their columns, and checks and converts field by field. The first problem stops the parse and
 * becomes a message with file, line and column, which is why lines and fields carry their
 * positions along.
 */
#include "csv_input.h"

#include <errno.h>
#include <stdlib.h>

#include <cmath>

namespace cli {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One line of the file, without its line end.
struct Line {
  int number;  // from 1
  std::string text;
};

// A line end at the very end of the text adds no row: "1\n2\n" gives two lines, while "1\n\n2"
// gives three with an empty one in the middle.
std::vector<Line> SplitLines(const std::string &text) {
  std::vector<Line> lines;
  // Left in place, the mark would become part of the first field, which would then fail as a
  // number or hide its opening quote.
  size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  int number = 1;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({number++, line});
    start = end + 1;
  }
  // An empty line is a row too: one missing value, as this host writes a
  // one-column matrix whose value is missing.
  return lines;
}

// The separator the first line uses; quoted text does not count.
char DetectSeparator(const std::string &line) {
  bool quoted = false, semicolon = false;
  for (char c : line) {
    // A doubled quote inside quoted text flips the state twice, so it needs no case of its own.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // A tab wins at once, even after a semicolon, and a semicolon wins over commas: "1,5;2" is
    // split at the semicolon.
    if (c == '\t') return '\t';
    semicolon = semicolon || c == ';';
  }
  return semicolon ? ';' : ',';
}

// One field of a line: its text without blanks and quotes, and the column
// where it starts.
struct Field {
  std::string text;
  int column;
};

// Splits a line into fields; false with *error for an unterminated quote
// or text after a closing quote.
bool SplitFields(const std::string &line, char separator, std::vector<Field> *fields,
                 std::string *what, Field *where) {
  fields->clear();
  size_t at = 0;
  // Each pass takes one field and leaves `at` on its separator or at the line's end. Blanks are
  // skipped only when they are not the separator, since a tab can be both.
  while (true) {
    while (at < line.size() && line[at] != separator && IsBlank(line[at])) ++at;
    Field field{"", static_cast<int>(at) + 1};
    if (at < line.size() && line[at] == '"') {
      size_t close = at + 1;
      while (true) {
        close = line.find('"', close);
        if (close == std::string::npos) {
          *what = "unterminated quoted value";
          *where = {line.substr(at), field.column};
          return false;
        }
        if (close + 1 < line.size() && line[close + 1] == '"') {
          // Keeps one quote of the pair and goes on from the second as if it opened the text: in
          // "a""b" the first pass adds a", the next adds b.
          field.text += line.substr(at + 1, close - at - 1) + '"';
          at = close + 1;
          close = at + 1;
          continue;
        }
        field.text += line.substr(at + 1, close - at - 1);
        at = close + 1;
        break;
      }
      while (at < line.size() && line[at] != separator && IsBlank(line[at])) ++at;
      if (at < line.size() && line[at] != separator) {
        size_t end = line.find(separator, at);
        *what = "text after a quoted value";
        *where = {line.substr(at, end == std::string::npos ? std::string::npos : end - at),
                  static_cast<int>(at) + 1};
        return false;
      }
    } else {
      size_t end = line.find(separator, at);
      if (end == std::string::npos) end = line.size();
      field.text = line.substr(at, end - at);
      while (!field.text.empty() && IsBlank(field.text.back())) field.text.pop_back();
      at = end;
    }
    fields->push_back(field);
    // Tested before stepping over the separator, so "1," yields a second, empty field and an empty
    // line yields one.
    if (at >= line.size()) return true;
    ++at;  // the separator
  }
}

std::string Message(const std::string &fileName, int line, int column, const std::string &what,
                    const std::string &found) {
  return fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what +
         ", found '" + found + "'";
}

std::string Values(int count) {
  return std::to_string(count) + (count == 1 ? " value" : " values");
}

}  // namespace

// The whole field must match. Digits on either side of the point suffice, so "5." and ".5" pass,
// while "." and "1e" do not. This also keeps out "inf", "nan" and hexadecimal, which strtod would
// accept.
bool IsDecimalNumber(const std::string &field) {
  size_t at = 0;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
  size_t digits = 0;
  while (at < field.size() && IsDigit(field[at])) ++at, ++digits;
  if (at < field.size() && field[at] == '.') {
    ++at;
    while (at < field.size() && IsDigit(field[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < field.size() && (field[at] == 'e' || field[at] == 'E')) {
    ++at;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) ++at;
    size_t exponentDigits = 0;
    while (at < field.size() && IsDigit(field[at])) ++at, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return at == field.size();
}

// When this returns false, *matrix may still hold the rows and values read before the error.
bool ParseCsv(const std::string &fileName, const std::string &text, bool header, double missing,
              CsvMatrix *matrix, std::string *error) {
  *matrix = CsvMatrix();
  std::vector<Line> lines = SplitLines(text);
  size_t first = header ? 1 : 0;
  if (lines.size() <= first) {
    *error = Message(fileName, static_cast<int>(lines.size()) + 1, 1, "no rows of values", "");
    return false;
  }
  // With a header, the header line decides the separator for the rows below it.
  char separator = DetectSeparator(lines[0].text);
  std::vector<Field> fields;
  for (size_t i = first; i < lines.size(); ++i) {
    const Line &line = lines[i];
    std::string what;
    Field where;
    if (!SplitFields(line.text, separator, &fields, &what, &where)) {
      *error = Message(fileName, line.number, where.column, what, where.text);
      return false;
    }
    int count = static_cast<int>(fields.size());
    // The first row of values sets the width. A longer row is reported at its first surplus field,
    // a shorter one just past its end.
    if (matrix->rows > 0 && count != matrix->cols) {
      std::string rowSize = "row has " + Values(count) + ", the first row " + Values(matrix->cols);
      if (count > matrix->cols) {
        const Field &extra = fields[static_cast<size_t>(matrix->cols)];
        *error = Message(fileName, line.number, extra.column, rowSize, extra.text);
      } else {
        *error = Message(fileName, line.number, static_cast<int>(line.text.size()) + 1, rowSize,
                         line.text);
      }
      return false;
    }
    for (const Field &field : fields) {
      if (field.text.empty() || field.text == ".") {
        matrix->values.push_back(missing);
        continue;
      }
      if (!IsDecimalNumber(field.text)) {
        *error = Message(fileName, line.number, field.column, "not a decimal number", field.text);
        return false;
      }
      // The C locale's strtod: the point is the decimal point.
      errno = 0;
      double value = strtod(field.text.c_str(), nullptr);
      // ERANGE is also set for values too small to represent; those are finite and are kept, so
      // only overflow is refused.
      if (errno == ERANGE && std::isinf(value)) {
        *error = Message(fileName, line.number, field.column, "number out of range", field.text);
        return false;
      }
      matrix->values.push_back(value);
    }
    matrix->cols = count;
    ++matrix->rows;
  }
  return true;
}

}  // namespace cli
