// Chooses the kernel table for this processor once.
#include <atomic>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "dense_kernels.h"

namespace mtengrt {
namespace kernels {
namespace {

#if defined(MTENGRT_AVX2_KERNELS) && (defined(__x86_64__) || defined(__i386__))
// XCR0 bits 1 and 2: the operating system saves the SSE and the YMM
// registers on a context switch; without them AVX instructions fault even
// on a processor that has them.
bool OsSavesYmm() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  return (xcr0_low & 0x6u) == 0x6u;
}

bool RunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && OsSavesYmm();
}

const DenseKernels *Detected() { return RunsAvx2() ? &avx2::Table() : nullptr; }
#else
const DenseKernels *Detected() { return nullptr; }
#endif

// Shared by every thread that runs a kernel: set by the test hook.
std::atomic<bool> force_baseline{false};

}  // namespace

const DenseKernels *Avx2Kernels() {
  static const DenseKernels *const detected = Detected();
  return detected;
}

const DenseKernels &BaselineKernels() { return baseline::Table(); }

const DenseKernels &Kernels() {
  const DenseKernels *avx2 = Avx2Kernels();
  if (avx2 == nullptr || force_baseline.load(std::memory_order_relaxed)) return BaselineKernels();
  return *avx2;
}

void ForceBaselineKernels(bool force) { force_baseline.store(force, std::memory_order_relaxed); }

}  // namespace kernels
}  // namespace mtengrt
