// The engine's kernel threads: a parallel loop for the dense kernels. A run
// that is the only one executing inside the engine may use every processor
// this process may run on; while several runs execute (batch threads, or
// several host threads), each computes on its own thread, so that kernels
// never multiply the threads the host already runs.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_KERNEL_POOL_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_KERNEL_POOL_H

namespace mtengrt {
namespace kernels {

// Marks one run executing inside the engine for its lifetime.
class RunScope {
 public:
  RunScope() noexcept;
  ~RunScope();
  RunScope(const RunScope &) = delete;
  RunScope &operator=(const RunScope &) = delete;
};

// How many threads a parallel loop started now may use (1 while other runs
// execute in the engine).
int KernelThreads() noexcept;

// Runs task(context, i) for every i in [0, count) on at most `threads`
// threads, the calling one among them, and returns when every task has
// finished: no kernel thread touches the caller's memory afterwards. The
// first exception a task throws is rethrown here, after the others ended.
void ParallelFor(int count, int threads, void (*task)(void *context, int index), void *context);

// Ends the kernel threads (engine shutdown), after any loop in progress;
// the next loop that needs them starts them again. Safe under the Windows
// loader lock: there it waits until each has left the pool, not for its
// end (kernel_pool.cpp).
void StopKernelThreads() noexcept;

// Test hook: at most this many threads (0: as many as processors).
void LimitKernelThreads(int threads) noexcept;

}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_KERNEL_POOL_H
