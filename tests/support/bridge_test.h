// Shared helpers for tests of the statically linked bridge.
#ifndef VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H
#define VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H

#include <string>

#include "vantrel_ge.h"

namespace vt {

// Takes the error text (which ge_ErrorGet empties).
inline std::string TakeErrorText() {
  int size = -1;
  ge_ErrorSize(&size);
  std::string text(static_cast<size_t>(size) + 1, '?');
  ge_ErrorGet(text.data());
  text.resize(static_cast<size_t>(size));
  return text;
}

// The report of an own error without an error number, as the bridge
// composes it.
inline std::string OwnError(const std::string &caller, const std::string &text) {
  return "Error:  called by " + caller + ". \nError text:  " + text + " ";
}

// The report of an engine error.
inline std::string EngineError(int number, const std::string &caller, const std::string &text) {
  return "Error " + std::to_string(number) + " called by " + caller +
         ":  \nError text:  " + text + " ";
}

// The engine's text for an error number.
std::string EngineErrorText(int number);

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H
