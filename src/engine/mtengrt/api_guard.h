// The wall around every exported function: the function's body runs inside
// Guard, and whatever it throws becomes the thread's error number and the
// function's failure result. Nothing the engine throws crosses the library's
// boundary.
#ifndef VANTREL_ENGINE_MTENGRT_API_GUARD_H
#define VANTREL_ENGINE_MTENGRT_API_GUARD_H

#include <exception>
#include <new>

#include "errors.h"

namespace mtengrt {

// Runs body() and gives its result; on an exception sets the error number
// and gives `failure`. The unwinding of a cancelled thread (glibc's forced
// unwind) is not an error: it must go on, so it is rethrown.
template <typename Result, typename Body>
Result Guard(Result failure, Body &&body) {
  try {
    return body();
  } catch (const EngineError &error) {
    SetThreadError(error.number(), error.detail());
  } catch (const std::bad_alloc &) {
    SetThreadError(kOutOfMemory);
  } catch (const std::exception &) {
    SetThreadError(kInternalError);
  }
  // Anything else is not the engine's: above all the unwinding of a thread
  // cancelled in a hook (glibc's forced unwind), which must go on, so no
  // catch-all here. The engine itself throws only std::exception types.
  return failure;
}

// For functions whose result is a status: 0, or on failure the error number
// that was set.
template <typename Body>
int GuardStatus(Body &&body) {
  const int status = Guard(-1, [&] {
    body();
    return 0;
  });
  return status == 0 ? 0 : ThreadError();
}

// For functions without a result.
template <typename Body>
void GuardVoid(Body &&body) {
  Guard(0, [&] {
    body();
    return 0;
  });
}

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_API_GUARD_H
