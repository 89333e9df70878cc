// Errors of the interpreter: an engine error number with a short text that
// says what went wrong and where. The text goes to GAUSS_ErrorText (128
// bytes with its terminator), so names in it are cut short.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H

#include <string>

#include "../errors.h"

namespace mtengrt {
namespace interp {

class ProgramError : public EngineError {
 public:
  ProgramError(int number, std::string detail) : EngineError(number), detail_(std::move(detail)) {}
  const char *detail() const noexcept override { return detail_.c_str(); }
  // True once the text says where (a line).
  bool located() const noexcept { return located_; }
  void Locate(int line, const std::string &where);

 private:
  std::string detail_;
  bool located_ = false;
};

// Throws ProgramError(number, text) located at `line`.
[[noreturn]] void ThrowAt(int number, int line, const std::string &text);
// Throws ProgramError(number, text), located later by the evaluator.
[[noreturn]] void Throw(int number, const std::string &text);
// The table's text of `number` followed by ": " and `what`.
[[noreturn]] void ThrowWhat(int number, const std::string &what);

// A name as messages show it: at most 31 characters.
std::string Shown(const std::string &name);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_DIAGNOSTICS_H
