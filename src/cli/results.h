// Globals of the current workspace as CSV text.
#ifndef VANTREL_CLI_RESULTS_H
#define VANTREL_CLI_RESULTS_H

#include <string>

namespace cli {

// Reads global `name` (a matrix, a string or a string array) into *csv.
// Returns false with *error set when there is no such global or the bridge
// refused; the bridge's error text then holds its report.
bool GlobalAsCsv(const std::string &name, std::string *csv, std::string *error);

// Writes `text` to `file`; false with *error when the file cannot be written.
bool WriteTextFile(const std::string &file, const std::string &text, std::string *error);

}  // namespace cli

#endif
