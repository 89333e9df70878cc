// Writing matrices, strings and string arrays as CSV text that reads back
// to the same values.
#ifndef VANTREL_CLI_CSV_OUTPUT_H
#define VANTREL_CLI_CSV_OUTPUT_H

#include <string>
#include <vector>

namespace cli {

// The shortest text that reads back to the same double ("0.1", "-0.025",
// "1e+300"); a missing value (any NaN) gives the empty text.
std::string FormatNumber(double value);

// `text` as one CSV field: in double quotes, inner quotes doubled, when it
// holds a comma, a quote, a line end, or blanks at either end.
std::string QuoteField(const std::string &text);

// rows x cols values, row by row, as CSV lines ending in LF.
std::string MatrixCsv(int rows, int cols, const std::vector<double> &values);

// rows x cols texts, row by row, as CSV lines of quoted-as-needed fields.
std::string TextsCsv(int rows, int cols, const std::vector<std::string> &texts);

}  // namespace cli

#endif
