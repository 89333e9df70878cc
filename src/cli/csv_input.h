// Reading a CSV file of numbers into a matrix, the way spreadsheets write
// such files, with a precise message for what cannot be read.
#ifndef VANTREL_CLI_CSV_INPUT_H
#define VANTREL_CLI_CSV_INPUT_H

#include <string>
#include <vector>

namespace cli {

struct CsvMatrix {
  int rows = 0;
  int cols = 0;
  std::vector<double> values;  // row by row
};

// Reads `text`, the content of the file called `fileName`, into *matrix.
// Accepted: a UTF-8 byte-order mark, LF or CR LF line ends, values separated
// by ',', ';' or a tab (the first line decides: a tab if it holds one, else
// ';' if it holds one, else ','), blanks around values, values in double
// quotes, and with `header` a first line that is skipped. An empty field or
// "." is `missing`. Anything else must be a decimal number (digits with an
// optional sign, point and exponent). Returns false with *error set to
// "file:line:column: what, found 'text'" (column counted in bytes from 1)
// when a field is no number or a row has another number of values than the
// first.
bool ParseCsv(const std::string &fileName, const std::string &text, bool header, double missing,
              CsvMatrix *matrix, std::string *error);

// True when `field` is a decimal number as ParseCsv accepts it.
bool IsDecimalNumber(const std::string &field);

}  // namespace cli

#endif
