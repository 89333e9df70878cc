// Running out of memory inside the bridge ends in a report, never in an
// exception that leaves an export: work that builds C++ objects (strings,
// vectors, shared records) either asks for them here or runs inside
// ReportingOutOfMemory.
#ifndef VANTREL_CORE_OUT_OF_MEMORY_H
#define VANTREL_CORE_OUT_OF_MEMORY_H

#include <errno.h>

#include <memory>
#include <new>
#include <utility>

#include "errors.h"

namespace ge::core {

// A new, value-initialized shared T, or null when memory ran out.
template <class T>
std::shared_ptr<T> MakeSharedOrNull() noexcept {
  try {
    return std::make_shared<T>();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// body's status; when it runs out of memory, the report of ENOMEM under
// caller and status 1.
template <class Body>
int ReportingOutOfMemory(const char *caller, Body &&body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc &) {
    return ge_ReportError(ENOMEM, caller, "");
  }
}

}  // namespace ge::core

#endif  // VANTREL_CORE_OUT_OF_MEMORY_H
