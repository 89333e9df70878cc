// Shared helpers for tests of the statically linked bridge.
#ifndef VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H
#define VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H

#include <string>
#include <thread>

#include "vantrel_ge.h"

namespace vt {

// Takes the error text (which ge_ErrorGet empties) into the 2048 bytes that
// always hold it: a size asked for first could be outgrown by a report that
// a still running thread makes in between.
inline std::string TakeErrorText() {
  std::string text(2048, '\0');
  ge_ErrorGet(text.data());
  text.resize(text.find('\0'));
  return text;
}

// Takes the calling thread's captured output, in CR LF form (which
// ge_OutputBufferGet empties).
inline std::string TakeOutput() {
  int size = 0;
  ge_OutputBufferSize(&size);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  int needed = 0;
  ge_OutputBufferGet(text.data(), size + 1, &needed);
  text.resize(static_cast<size_t>(size));
  return text;
}

// Wait (yielding) until the thread of a slot has finished its work, or no
// longer exists.
inline void WaitUntilFinished(int slot) {
  int exists, detached, finished = 0;
  while (ge_ThreadInfo(slot, &exists, &detached, &finished), finished == 0) {
    std::this_thread::yield();
  }
}
inline void WaitUntilGone(int slot) {
  int exists = 1, detached, finished;
  while (ge_ThreadInfo(slot, &exists, &detached, &finished), exists == 1) {
    std::this_thread::yield();
  }
}

// The report of an own error without an error number, as the bridge
// composes it.
inline std::string OwnError(const std::string &caller, const std::string &text) {
  return "Error:  called by " + caller + ". \nError text:  " + text + " ";
}

// The report of an engine error.
inline std::string EngineError(int number, const std::string &caller, const std::string &text) {
  return "Error " + std::to_string(number) + " called by " + caller + ":  \nError text:  " + text +
         " ";
}

// The engine's text for an error number.
std::string EngineErrorText(int number);

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_BRIDGE_TEST_H
