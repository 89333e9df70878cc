/*
 * Joins cells held row by row into CSV lines. MatrixCsv and TextsCsv walk the cells alike and
 * differ only in the call that spells one cell, FormatNumber or QuoteField. Both need at least
 * rows times cols elements in the vector.
 */
#include "csv_output.h"

#include <charconv>
#include <cmath>

namespace cli {

std::string FormatNumber(double value) {
  // Tested first, since to_chars would spell a NaN as "nan".
  if (std::isnan(value)) return "";
  // The longest shortest form is about 24 characters ("-2.2250738585072014e-308").
  char text[32];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return "";  // cannot happen with 32 characters
  return std::string(text, result.ptr);
}

std::string QuoteField(const std::string &text) {
  bool needsQuotes = !text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                       text.back() == ' ' || text.back() == '\t');
  needsQuotes = needsQuotes || text.find_first_of(",;\"\r\n\t") != std::string::npos;
  if (!needsQuotes) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // The text a"b comes out as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string MatrixCsv(int rows, int cols, const std::vector<double> &values) {
  std::string csv;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) csv += ',';
      // The index is widened before multiplying, because 50000 rows of 50000 columns would
      // overflow an int.
      csv += FormatNumber(values[static_cast<size_t>(r) * static_cast<size_t>(cols) + c]);
    }
    csv += '\n';
  }
  return csv;
}

std::string TextsCsv(int rows, int cols, const std::vector<std::string> &texts) {
  std::string csv;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (c > 0) csv += ',';
      csv += QuoteField(texts[static_cast<size_t>(r) * static_cast<size_t>(cols) + c]);
    }
    csv += '\n';
  }
  return csv;
}

}  // namespace cli
