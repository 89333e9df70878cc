/*
 * Keeps the single process-wide set of limits, unbounded until replaced, and returns it by
 * reference.
 */
#include "limits.h"

namespace mtengrt {
namespace interp {
namespace {
ExecutionLimits g_limits;
}  // namespace

void SetExecutionLimits(const ExecutionLimits &limits) noexcept { g_limits = limits; }
const ExecutionLimits &CurrentLimits() noexcept { return g_limits; }

}  // namespace interp
}  // namespace mtengrt
