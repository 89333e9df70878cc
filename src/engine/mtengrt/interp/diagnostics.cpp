#include "diagnostics.h"

namespace mtengrt {
namespace interp {

void ProgramError::Locate(int line, const std::string &where) {
  if (located_) return;
  located_ = true;
  // Line 0: nothing had run yet (a procedure called by the host); the
  // procedure, if any, still says where.
  if (line <= 0) {
    if (!where.empty()) detail_ += " (" + where + ")";
    return;
  }
  detail_ += " (line " + std::to_string(line);
  if (!where.empty()) detail_ += ", " + where;
  detail_ += ")";
}

void ThrowAt(int number, int line, const std::string &text) {
  ProgramError error(number, text);
  error.Locate(line, std::string());
  throw error;
}

void Throw(int number, const std::string &text) { throw ProgramError(number, text); }

void ThrowWhat(int number, const std::string &what) {
  const char *text = FindErrorText(number);
  throw ProgramError(number, std::string(text != nullptr ? text : "Error") + ": " + what);
}

std::string Shown(const std::string &name) {
  if (name.size() <= 31) return name;
  return name.substr(0, 28) + "...";
}

}  // namespace interp
}  // namespace mtengrt
