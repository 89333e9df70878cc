// Errors of the interpreter: an engine error number with a short text that
// says what went wrong and where. The text goes to GAUSS_ErrorText (128
// bytes with its terminator), so names in it are cut short. An error found
// at a known place also carries a longer account for the error stream: the
// source line with a marker under the place, and the chain of calls that
// led there.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H

#include <cstddef>
#include <string>

#include "../errors.h"

namespace mtengrt {
namespace interp {

// A place in program text: line and column (bytes), both from 1; 0 when
// unknown.
struct SourcePos {
  int line = 0;
  int column = 0;
};

class ProgramError : public EngineError {
 public:
  ProgramError(int number, std::string detail) : EngineError(number), detail_(std::move(detail)) {}
  const char *detail() const noexcept override { return detail_.c_str(); }
  // True once the text says where (a line).
  bool located() const noexcept { return located_; }
  void Locate(int line, const std::string &where);
  // Where the error was found (line 0 when nowhere in particular).
  SourcePos at() const noexcept { return at_; }
  void SetAt(SourcePos at) noexcept { at_ = at; }
  // The account for the error stream, empty when there is nothing to add
  // to the text.
  const std::string &account() const noexcept { return account_; }
  void SetAccount(std::string account) { account_ = std::move(account); }

 private:
  std::string detail_;
  bool located_ = false;
  SourcePos at_;
  std::string account_;
};

// Throws ProgramError(number, text) located at `line` (and the column).
[[noreturn]] void ThrowAt(int number, int line, const std::string &text);
[[noreturn]] void ThrowAt(int number, SourcePos at, const std::string &text);
// Throws ProgramError(number, text), located later by the evaluator.
[[noreturn]] void Throw(int number, const std::string &text);
// The table's text of `number` followed by ": " and `what`.
[[noreturn]] void ThrowWhat(int number, const std::string &what);

// A name as messages show it: at most 31 characters.
std::string Shown(const std::string &name);

// The most the error stream is given for one error, in bytes.
constexpr std::size_t kMaxAccountBytes = 1023;
// The widest source line an account shows; a longer one is cut around the
// place, with "..." where it was cut.
constexpr std::size_t kMaxShownLine = 76;
// Calls an account names below the failing one, innermost first.
constexpr int kMaxShownCalls = 4;

// One level of a failure's call chain: where a procedure (null name: the
// top level) was when the error left it.
struct CallSite {
  const std::string *proc = nullptr;
  SourcePos at;
};

// Two lines: line `at.line` of `source` (cut when long) and a caret under
// column `at.column`. Empty when the source has no such line.
std::string MarkedLine(const std::string &source, SourcePos at);

// The account of an error at sites[0] (count sites, innermost first;
// `more` calls beyond them left out): "line L, column C[, in proc P]:",
// the marked line when `source` (that of sites[0]) has it, then a
// "called from ..." line per further site. At most kMaxAccountBytes.
std::string Account(const std::string &source, const CallSite *sites, int count, int more);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H
