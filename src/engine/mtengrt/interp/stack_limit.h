// A bound on the machine stack that one compile or one run may use, checked
// where the parser and the evaluator recurse. Counting levels alone cannot
// bound the stack: a level costs a few hundred bytes in an optimised build
// and several kilobytes under AddressSanitizer. The bridge runs programs on
// threads of 256 KB (8 MB in sanitizer builds), so that 1023 of them fit in
// a 32-bit host; the budget is half of that, which leaves room for the
// frames above the run's base and for the deepest call below the last check
// (a built-in, printing, an output hook, an Eigen temporary: the engine is
// built with EIGEN_STACK_ALLOCATION_LIMIT lowered to 16 KB). Host threads
// have at least this much (1 MB on Windows).
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_STACK_LIMIT_H
#define VANTREL_ENGINE_MTENGRT_INTERP_STACK_LIMIT_H

#include <cstddef>
#include <cstdint>

namespace mtengrt {
namespace interp {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MTENGRT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MTENGRT_SANITIZED 1
#endif
#endif

#if defined(MTENGRT_SANITIZED)
constexpr std::size_t kStackBudget = 4u << 20;
#else
constexpr std::size_t kStackBudget = 128u << 10;
#endif

class StackLimit {
 public:
  // The calling frame is the base.
  StackLimit() noexcept : base_(Here()) {}
  // True when the caller is more than the budget below the base (stacks
  // grow downwards on every platform this engine is built for).
  bool Exceeded() const noexcept {
    const std::uintptr_t here = Here();
    return here < base_ && base_ - here > kStackBudget;
  }

 private:
  static std::uintptr_t Here() noexcept {
    char marker = 0;
    // Read through a volatile pointer so the marker is a real stack slot.
    volatile char *p = &marker;
    return reinterpret_cast<std::uintptr_t>(p);
  }
  std::uintptr_t base_;
};

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_STACK_LIMIT_H
