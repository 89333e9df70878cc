/*
 * Reads markdown in one forward pass and collects runnable examples, function headings and markup
 * faults. A fenced block is consumed whole, so headings and shorter fences inside it are never
 * interpreted. A program block waits in `pending` until a result block completes it; text or
 * another kind of block ends the wait with a problem. Headings outside blocks decide which
 * function section the following programs count towards.
 */
#include "docs/language_doc.h"

#include <cctype>
#include <sstream>

namespace vt {
namespace docs {
namespace {

struct Block {
  int line = 0;      // of the opening fence
  std::string info;  // the word after the fence
  std::vector<std::string> lines;
};

bool StartsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The length of the fence that opens or closes a block on this line: three
// or more backticks at its start, 0 when there are none.
std::size_t FenceLength(const std::string &line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '`') ++n;
  return n >= 3 ? n : 0;
}

// A line that closes a block opened by `length` backticks: at least as many
// backticks and nothing else.
bool ClosesFence(const std::string &line, std::size_t length) {
  // A block opened with four backticks is not closed by three, which is how it can show a complete
  // example. Trailing spaces are allowed.
  const std::size_t n = FenceLength(line);
  return n >= length && line.find_first_not_of("` ", n) == std::string::npos;
}

std::string Problem(int line, const std::string &what) {
  return "docs/language.md:" + std::to_string(line) + ": " + what;
}

// The name at the start of a function heading's code span: "### `sumc(x)`"
// gives "sumc".
std::string HeadingName(const std::string &heading) {
  std::size_t at = heading.find('`');
  if (at == std::string::npos) return "";
  // Steps past the backtick. The name then runs to the first character that is no letter, digit or
  // underscore, and may be empty.
  std::size_t end = ++at;
  while (end < heading.size() &&
         (std::isalnum(static_cast<unsigned char>(heading[end])) || heading[end] == '_')) {
    ++end;
  }
  return heading.substr(at, end - at);
}

}  // namespace

Document ParseDocument(const std::string &text) {
  Document doc;
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      // Only the line feed is removed by getline, so CRLF text would otherwise fail the exact
      // comparisons below.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }

  bool inFunctions = false;
  // Null or the address of `current`, which is declared outside the loop so that it outlives the
  // round that read the program.
  const Example *pending = nullptr;  // a program still waiting for its result
  int pendingLine = 0;
  Example current;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (const std::size_t fence = FenceLength(line)) {
      Block block;
      block.line = number;
      // Kept untrimmed and compared exactly, so "program" followed by a space is not a program
      // block.
      block.info = line.substr(fence);
      std::size_t close = i + 1;
      while (close < lines.size() && !ClosesFence(lines[close], fence)) {
        block.lines.push_back(lines[close]);
        ++close;
      }
      if (close == lines.size()) {
        doc.problems.push_back(Problem(number, "fence never closed"));
        // The unclosed block has swallowed the rest of the text. A program still waiting is
        // reported after the loop as well.
        break;
      }
      // Continues at the closing fence, which the loop's increment then skips; otherwise it would
      // be taken for a new opening fence.
      i = close;
      const bool isResult = block.info == "output" || block.info == "error";
      if (pending != nullptr && !isResult) {
        doc.problems.push_back(Problem(pendingLine, "program block without its output block"));
        pending = nullptr;
      }
      if (block.info == "program") {
        current = Example{};
        current.line = number;
        for (const std::string &l : block.lines) current.program += l + "\n";
        pending = &current;
        pendingLine = number;
        // Counted as soon as the program is read, whether or not a result follows. Programs before
        // the first function heading belong to no section.
        if (inFunctions && !doc.functions.empty()) ++doc.functions.back().examples;
      } else if (isResult) {
        if (pending == nullptr) {
          doc.problems.push_back(Problem(number, block.info + " block without a program"));
          continue;
        }
        current.expectsError = block.info == "error";
        if (current.expectsError) {
          // The example is still added below, with an empty expected text, besides the problem.
          if (block.lines.size() != 1) {
            doc.problems.push_back(Problem(number, "an error block holds exactly one line"));
          } else {
            current.expected = block.lines[0];
          }
        } else {
          for (const std::string &l : block.lines) current.expected += l + "\n";
        }
        doc.examples.push_back(current);
        pending = nullptr;
      }
      continue;
    }
    // Blank lines keep the program waiting; the first other line ends the wait.
    if (pending != nullptr && !line.empty()) {
      doc.problems.push_back(Problem(pendingLine, "program block without its output block"));
      pending = nullptr;
    }
    // Any other level-2 heading ends the function part. A "### " line does not match, as its third
    // character is no space.
    if (StartsWith(line, "## ")) inFunctions = line == "## Functions";
    if (inFunctions && StartsWith(line, "### ")) {
      FunctionSection section;
      section.line = number;
      section.name = HeadingName(line);
      if (section.name.empty()) {
        doc.problems.push_back(Problem(number, "function heading without `name`"));
      }
      // Added even without a name, so that programs below it are not counted for the previous
      // function.
      doc.functions.push_back(section);
    }
  }
  if (pending != nullptr) {
    doc.problems.push_back(Problem(pendingLine, "program block without its output block"));
  }
  return doc;
}

}  // namespace docs
}  // namespace vt
