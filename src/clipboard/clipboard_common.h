// What the clipboard operations share: the window they open the clipboard
// for, and the result slots of the engine-callable functions.
#ifndef VANTREL_CLIPBOARD_CLIPBOARD_COMMON_H
#define VANTREL_CLIPBOARD_CLIPBOARD_COMMON_H

#include <exception>

#include "errors.h"

namespace ge::clipboard {

// The clipboard is opened on behalf of the top-level window with exactly
// this title, or of no window when there is none.
inline constexpr char kOwnerWindowTitle[] = "GAUSS";

// Engine code always passes a result slot; a C caller may pass none.
inline void Store(double *slot, double value) {
  if (slot != nullptr) *slot = value;
}

// Runs `operation` (returning a status) so that no exception leaves the
// library: memory that cannot be had for a text is reported under `caller`.
// Only exceptions derived from std::exception are caught, so the unwinding
// of a cancelled thread passes through.
template <typename Operation>
int Guarded(const char *caller, Operation &&operation) {
  try {
    return operation();
  } catch (const std::exception &) {
    return ge_ReportError(0, caller, "Not enough memory for the clipboard text");
  }
}

}  // namespace ge::clipboard

#endif  // VANTREL_CLIPBOARD_CLIPBOARD_COMMON_H
