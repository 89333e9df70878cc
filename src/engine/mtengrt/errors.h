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

// Sets the error number together with a detailed text for it (what went
// wrong and where, e.g. "Undefined symbol: y (line 3)"), kept per thread and
// cut to fit GAUSS_ERROR_TEXT_SIZE. GAUSS_ErrorText gives the detail for the
// thread's current error number; SetThreadError drops it.
void SetThreadError(int number, const char *detail) noexcept;
// The calling thread's detail for `number`, or null when it has none.
const char *ThreadErrorDetail(int number) noexcept;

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
  // What the interpreter says of the failure beyond its number; null for the
  // table's text.
  virtual const char *detail() const noexcept { return nullptr; }

 private:
  int number_;
};

// Throws EngineError(number).
[[noreturn]] void Fail(int number);

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_ERRORS_H
