// The calling thread's error number, the error texts, and the exception that
// carries an error number from deep inside the engine to the exported
// function, which turns it into a failure result (api_guard.h).
#ifndef VANTREL_ENGINE_MTENGRT_ERRORS_H
#define VANTREL_ENGINE_MTENGRT_ERRORS_H

#include <cstddef>
#include <exception>

#include "error_numbers.h"

namespace mtengrt {

// The error number of the calling thread. Like errno, a successful call
// leaves it as it was; only failures and GAUSS_SetError write it.
int ThreadError() noexcept;
void SetThreadError(int number) noexcept;

// The text of error `number`, or null when the engine has none for it.
const char *FindErrorText(int number) noexcept;

// Writes the text of any error number into buffer (bufferSize bytes, at least
// 1): the table's text, or "Unknown error <n>". Cut to bufferSize - 1
// characters; always terminated.
void WriteErrorText(int number, char *buffer, std::size_t bufferSize) noexcept;

// Thrown inside the engine; never leaves an exported function.
class EngineError : public std::exception {
 public:
  explicit EngineError(int number) noexcept : number_(number) {}
  int number() const noexcept { return number_; }
  const char *what() const noexcept override;

 private:
  int number_;
};

// Throws EngineError(number).
[[noreturn]] void Fail(int number);

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_ERRORS_H
