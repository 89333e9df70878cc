// What the bridge says: its error text and the captured output, as this
// host prints them.
#ifndef VANTREL_CLI_BRIDGE_TEXT_H
#define VANTREL_CLI_BRIDGE_TEXT_H

#include <string>
#include <vector>

namespace cli {

// Takes (and empties) the bridge's error text.
std::string TakeErrorText();

// The reports in an error text, each once and in the order first made, with
// " (reported N times)" after one made more than once. Reports start with
// "Error" and are appended to the text one after another.
std::vector<std::string> DistinctReports(const std::string &errorText);

// Prints the bridge's error text on standard error, one report after
// another; when there is none, says that `operation` failed, so that a
// failure never ends the program silently. Returns 1.
int ReportFailure(const std::string &operation);

// Takes the captured output and prints it on standard output with LF line
// ends.
void PrintCapturedOutput();

}  // namespace cli

#endif
