// The machine stack of every thread the library starts (execution threads
// and the keyboard-feed worker).
//
// A batch keeps up to 1023 threads alive at once, in a 32-bit host that may
// already use half of its address space: at the platform's default
// reservation (1 MB on Windows, 8 MB on Linux) the batch alone would need
// 1 GB or more. The engine bounds the stack one run may use well below this
// size (src/engine/mtengrt/interp/stack_limit.h, kStackBudget: 128 KB, 4 MB
// in sanitizer builds), so deep recursion ends in an engine error with room
// left for the bridge's frames above the run and the deepest call below the
// engine's last check.
#ifndef VANTREL_CORE_THREAD_STACK_H
#define VANTREL_CORE_THREAD_STACK_H

#include <pthread.h>

#include <cstddef>

namespace ge::core {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZED_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZED_STACKS 1
#endif
#endif

#if defined(VANTREL_SANITIZED_STACKS)
// Sanitizer frames are several times larger, and so is the engine's budget.
constexpr std::size_t kThreadStackSize = 8u << 20;
#else
constexpr std::size_t kThreadStackSize = 256u << 10;
#endif

// Sets the stack size of `attributes` to kThreadStackSize, as a reservation
// of address space on every platform. Returns pthread_attr_setstacksize's
// result.
int SetThreadStackSize(pthread_attr_t *attributes);

}  // namespace ge::core

#endif  // VANTREL_CORE_THREAD_STACK_H
