// Bounds on what the interpreter accepts and what one execution may do. By
// default an execution has none beyond the engine's own (the constants
// below, sizes that fit an int). The fuzz targets set
// a step budget and an element limit through SetExecutionLimits, so that
// `do while 1; endo;` or zeros(1e5, 1e5) end with an error instead of
// running for ever or exhausting memory. Not exported from the library.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_LIMITS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_LIMITS_H

#include <cstddef>
#include <cstdint>

namespace mtengrt {
namespace interp {

// The interpreter's fixed bounds, each with its reason. The stack budget
// itself is in stack_limit.h, which depends on the build.

// How deeply parentheses, blocks and calls may nest in the text, and how
// deep any statement's tree may be. Both bound the recursion of everything
// that walks the tree (the parser, the compiled-file verifier, the
// bytecode compiler).
constexpr int kMaxNesting = 200;
constexpr int kMaxTreeDepth = 400;

// Arguments and locals of one procedure: a frame's registers are allocated
// at each call, so a procedure may not ask for an absurd number of them.
constexpr int kMaxSlots = 100000;

// Procedure calls one run may nest; the stack budget usually ends runaway
// recursion first.
constexpr int kMaxCallDepth = 1000;

// Source files and compiled files the engine reads (GAUSS_CompileFile,
// GAUSS_LoadCompiledFile, run): a file is read whole into memory.
constexpr std::size_t kMaxSourceBytes = 64u << 20;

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
