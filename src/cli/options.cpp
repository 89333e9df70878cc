/*
 * Turns the command line into an Options in one pass from left to right, stopping at the first
 * argument that is wrong. An option that takes values looks ahead at them and then moves the index
 * past them, so that the loop never reads a value as an option or a program file. Values stored
 * before a failure stay in the Options, which therefore counts only when ParseOptions returned
 * true.
 */
#include "options.h"

namespace cli {
namespace {

constexpr char kHelp[] =
    "usage: vantrel [OPTION]... (FILE | -e CODE)\n"
    "\n"
    "Runs engine code through the bridge the way a host does and prints what\n"
    "the code printed. FILE holds program text, whose names are taken from\n"
    "FILE's folder, or is a compiled .gcg file.\n"
    "\n"
    "  -e CODE                  run the program text CODE instead of a FILE\n"
    "  --put NAME=FILE.csv      before the run, global NAME becomes the matrix\n"
    "                           in FILE.csv\n"
    "  --header                 the first line of every --put file is a header\n"
    "                           row and is skipped\n"
    "  --get NAME               after the run, print global NAME (a matrix, a\n"
    "                           string or a string array) as CSV on standard\n"
    "                           output, under the line \"--- NAME ---\"\n"
    "  --get NAME=FILE.csv      after the run, write global NAME to FILE.csv\n"
    "  --batch N PROC           then call procedure PROC N times (1..1023) as a\n"
    "                           threaded batch, call k with the scalar k, and\n"
    "                           print one CSV row per call from its first result\n"
    "                           under the line \"--- batch PROC ---\"; the row of\n"
    "                           a failed call is left empty (missing values)\n"
    "  --batch N PROC=FILE.csv  the same, the rows written to FILE.csv\n"
    "  -h, --help               show this help and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "CSV input: values separated by ',', ';' or a tab (the first line decides),\n"
    "LF or CR LF line ends, an optional UTF-8 byte-order mark; an empty field or\n"
    "'.' is a missing value; every other value is a decimal number (12, -0.5,\n"
    "1e-3). CSV output: ',' separated, the shortest text that reads back to the\n"
    "same double, a missing value as an empty field.\n"
    "\n"
    "Exit status: 0 success, 1 a failure was reported (bad data, an engine\n"
    "error, a failed call), 2 wrong usage.\n"
    "\n"
    "Example:\n"
    "  vantrel --put x=x.csv --put y=y.csv --get b=b.csv --get s2 regress.gss\n";

// A lone "-" counts as an option too, so it cannot name a program file.
bool StartsLikeAnOption(const std::string &text) { return !text.empty() && text[0] == '-'; }

// NAME or NAME=FILE; false when NAME is empty or looks like an option.
bool ParseDestination(const std::string &text, Destination *destination) {
  size_t equals = text.find('=');
  // Without '=' the position is npos and substr takes the whole text as the name. Only the first
  // '=' splits: "b=out=1.csv" gives the name "b" and the file "out=1.csv".
  destination->name = text.substr(0, equals);
  destination->file = equals == std::string::npos ? "" : text.substr(equals + 1);
  if (destination->name.empty() || StartsLikeAnOption(destination->name)) return false;
  // "b=" is refused here, because an empty file in a Destination means standard output.
  return equals == std::string::npos || !destination->file.empty();
}

// A whole decimal number from 1 to kMaxBatch; false for anything else.
bool ParseCount(const std::string &text, int *count) {
  // Four characters are enough for 1023 and keep the value at 9999 or below, so the sum cannot
  // overflow. Leading zeros count as characters: "0012" is 12, but "00012" is refused.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *count = value;
  // The count is stored even when it is out of range: "2000" leaves 2000 behind and returns false,
  // so the caller has to reset it.
  return value >= 1 && value <= kMaxBatch;
}

// A std::string must not be built from a null pointer, which is what the lookahead gives at the
// end of the command line.
std::string Found(const char *text) { return text != nullptr ? text : "nothing"; }

}  // namespace

const char *HelpText() { return kHelp; }

bool ParseOptions(int argc, char **argv, Options *options, std::string *error) {
  bool haveCode = false;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    // Returns at once, so later arguments are not checked and no program is required. A mistake
    // further left is still reported first.
    if (argument == "-h" || argument == "--help") {
      options->action = Options::Action::kHelp;
      return true;
    } else if (argument == "--version") {
      options->action = Options::Action::kVersion;
      return true;
    } else if (argument == "-e") {
      // The next argument is taken as CODE whatever it looks like, even with a leading '-', since
      // program text may begin that way. "-e --help" thus runs the text "--help".
      if (next == nullptr) {
        *error = "-e needs CODE";
        return false;
      }
      if (haveCode) {
        *error = "-e given twice: give the program once";
        return false;
      }
      if (haveFile) {
        *error = "both FILE and -e given: give one program";
        return false;
      }
      options->code = argv[++i];
      haveCode = true;
    } else if (argument == "--put") {
      std::string spec = next != nullptr ? next : "";
      size_t equals = spec.find('=');
      // For "x=x.csv" the '=' is at 1 and the size is 7, so both parts hold text. Position 0 would
      // mean no name, and a '=' in the last place no file.
      if (next == nullptr || equals == std::string::npos || equals == 0 ||
          equals + 1 == spec.size() || StartsLikeAnOption(spec)) {
        *error = "--put needs NAME=FILE.csv, found '" + Found(next) + "'";
        return false;
      }
      // Pairs keep the order of the command line, and a repeated name is kept as a further entry.
      options->puts.emplace_back(spec.substr(0, equals), spec.substr(equals + 1));
      ++i;
    } else if (argument == "--header") {
      options->csvHeader = true;
    } else if (argument == "--get") {
      Destination destination;
      if (next == nullptr || !ParseDestination(next, &destination)) {
        *error = "--get needs NAME or NAME=FILE.csv, found '" + Found(next) + "'";
        return false;
      }
      options->gets.push_back(destination);
      ++i;
    } else if (argument == "--batch") {
      // A count above 0 doubles as the sign that --batch was seen, which works because ParseCount
      // accepts nothing below 1.
      if (options->batchCount > 0) {
        *error = "--batch given twice: give one batch";
        return false;
      }
      if (next == nullptr || !ParseCount(next, &options->batchCount)) {
        // Clears an out-of-range count that ParseCount may have stored, as 0 stands for no batch.
        options->batchCount = 0;
        *error = "--batch needs a count from 1 to 1023, found '" + Found(next) + "'";
        return false;
      }
      const char *procedure = i + 2 < argc ? argv[i + 2] : nullptr;
      if (procedure == nullptr || !ParseDestination(procedure, &options->batch)) {
        *error = "--batch N needs a procedure name PROC or PROC=FILE.csv, found '" +
                 Found(procedure) + "'";
        return false;
      }
      // Steps over both the count and the procedure.
      i += 2;
    } else if (!StartsLikeAnOption(argument)) {
      if (haveFile) {
        *error = "two program files given, '" + options->programFile + "' and '" + argument +
                 "': give one";
        return false;
      }
      if (haveCode) {
        *error = "both -e and FILE '" + argument + "' given: give one program";
        return false;
      }
      options->programFile = argument;
      haveFile = true;
    } else {
      *error = "unexpected argument " + argument;
      return false;
    }
  }
  if (!haveCode && !haveFile) {
    *error = "no code to run: give FILE or -e CODE";
    return false;
  }
  return true;
}

}  // namespace cli
