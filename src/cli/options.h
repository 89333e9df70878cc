// The command line of vantrel: what to run, what to put before and get
// after, and the batch; refused when wrong or ambiguous.
#ifndef VANTREL_CLI_OPTIONS_H
#define VANTREL_CLI_OPTIONS_H

#include <string>
#include <utility>
#include <vector>

namespace cli {

constexpr int kMaxBatch = 1023;

// A result to write: global `name` (or the batch rows) to `file`, or to
// standard output when `file` is empty.
struct Destination {
  std::string name;
  std::string file;
};

struct Options {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  std::string code;         // with -e: the program text
  std::string programFile;  // else: the file to run
  bool csvHeader = false;   // the first line of each --put file is skipped
  std::vector<std::pair<std::string, std::string>> puts;  // name, CSV file
  std::vector<Destination> gets;
  int batchCount = 0;  // 0: no batch
  Destination batch;   // the procedure, and where its rows go
};

// Reads argv into *options. Returns false with *error saying what is wrong
// (without the "vantrel: " prefix) for wrong usage.
bool ParseOptions(int argc, char **argv, Options *options, std::string *error);

// The text of --help.
const char *HelpText();

}  // namespace cli

#endif
