// Bounds on what one execution may do. By default there are none beyond the
// engine's own (sizes that fit an int, nesting depths). The fuzz targets set
// a step budget and an element limit through SetExecutionLimits, so that
// `do while 1; endo;` or zeros(1e5, 1e5) end with an error instead of
// running for ever or exhausting memory. Not exported from the library.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_LIMITS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_LIMITS_H

#include <cstdint>

namespace mtengrt {
namespace interp {

// Procedure calls one run may nest; the stack budget (stack_limit.h)
// usually ends runaway recursion first.
constexpr int kMaxCallDepth = 1000;

struct ExecutionLimits {
  // Statements and loop rounds one GAUSS_Execute or GAUSS_CallProc may run.
  std::uint64_t steps = UINT64_MAX;
  // Elements of any matrix or string array the interpreter makes, and bytes
  // of any text it builds.
  std::uint64_t elements = UINT64_MAX;
  // Refuse every statement that reaches files or foreign code (output
  // file, run, compile, dlibrary, dllcall): fuzzed programs must not
  // overwrite files or call into libraries.
  bool sandbox = false;
};

// Process-wide; set before any thread runs programs.
void SetExecutionLimits(const ExecutionLimits &limits) noexcept;
const ExecutionLimits &CurrentLimits() noexcept;

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_LIMITS_H
