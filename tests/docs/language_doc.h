// Reading the language reference: its examples and its function headings.
//
// The markup, also described at the top of docs/language.md:
//   - an example is a fenced block whose info string is `program`, followed
//     (blank lines between are allowed) by a fenced block `output` with
//     exactly what it prints, or `error` with the engine's error number and
//     text, e.g. "710 Undefined symbol: y (line 1)";
//   - a fence of more backticks (````) shows markup without running it;
//   - every built-in function has a heading "### `name(...)`" (or
//     "### `name`") under the level-2 heading "## Functions".
#ifndef VANTREL_TESTS_DOCS_LANGUAGE_DOC_H
#define VANTREL_TESTS_DOCS_LANGUAGE_DOC_H

#include <string>
#include <vector>

namespace vt {
namespace docs {

struct Example {
  int line = 0;         // where the program block starts (1-based)
  std::string program;  // lines joined by "\n"
  bool expectsError = false;
  std::string expected;  // output: each line ended by "\n"; error: the one line
};

struct FunctionSection {
  int line = 0;
  std::string name;  // as spelt in the heading
  int examples = 0;  // program blocks up to the next heading
};

struct Document {
  std::vector<Example> examples;
  std::vector<FunctionSection> functions;
  std::vector<std::string> problems;  // markup faults, each with its line
};

// Splits markdown text into the parts above. Markup faults (a program block
// without its result block, a result block without a program, a fence that is
// never closed) are listed in `problems` rather than skipped.
Document ParseDocument(const std::string &text);

}  // namespace docs
}  // namespace vt

#endif  // VANTREL_TESTS_DOCS_LANGUAGE_DOC_H
