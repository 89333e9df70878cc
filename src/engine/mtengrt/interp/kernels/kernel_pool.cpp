#include "kernel_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace mtengrt {
namespace kernels {
namespace {

// The processors this process may run on (taskset, start /affinity), which
// std::thread::hardware_concurrency does not see.
int AllowedProcessors() {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
#endif
}

// Runs executing inside the engine now, and the test hook's limit: words
// every thread reads.
std::atomic<int> runs_in_engine{0};
std::atomic<int> thread_limit{0};

struct Loop {
  void (*task)(void *, int);
  void *context;
  int count;
  std::atomic<int> next{0};
  std::exception_ptr error;  // the first, under Pool::mutex_
};

// How long a worker that finished a loop watches for the next one, and the
// owner of a loop for its helpers, before blocking. The blocked
// factorisations run loops of a few hundred microseconds one after the
// other: a wake through the condition variable costs a system call each
// way (under Wine a call into its server, tens of microseconds). Bounded,
// so that workers of an idle engine sleep.
constexpr std::chrono::microseconds kSpin{100};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// True as soon as ready() is, false when kSpin passed first.
template <typename Ready>
bool SpinUntil(Ready ready) {
  const auto limit = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    CpuRelax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() > limit) return false;
  }
}

class Pool {
 public:
  // True when it ran the loop with `helpers` kernel threads; false when the
  // threads are busy with another loop or cannot be started.
  bool Run(Loop &loop, int helpers) {
    std::unique_lock<std::mutex> owner(busy_, std::try_to_lock);
    if (!owner.owns_lock() || !Start(helpers)) return false;
    loop_ = &loop;
    pending_.store(helpers, std::memory_order_relaxed);
    Publish(helpers);
    Work(loop);
    WaitForHelpers();
    return true;
  }

  void Stop() noexcept {
    std::lock_guard<std::mutex> owner(busy_);
    stopping_.store(true, std::memory_order_relaxed);
    Publish(0);
    for (std::thread &worker : workers_) worker.join();
    workers_.clear();
    stopping_.store(false, std::memory_order_relaxed);
  }

  // Records the first exception of a task.
  void Fail(Loop &loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loop.error) loop.error = std::current_exception();
  }

  static void Work(Loop &loop);

 private:
  // The published loop: its generation in the high half, the number of
  // helpers that take part in the low half, in one word so that a worker
  // never pairs one loop's generation with another's count.
  static std::uint64_t Generation(std::uint64_t state) { return state >> 32; }
  static int Helpers(std::uint64_t state) { return static_cast<int>(state & 0xffffffffu); }

  // Under busy_: makes sure `helpers` workers exist.
  bool Start(int helpers) {
    try {
      while (static_cast<int>(workers_.size()) < helpers) {
        const int index = static_cast<int>(workers_.size());
        // A new worker waits for the next loop, not for the last one.
        const std::uint64_t seen = Generation(state_.load(std::memory_order_relaxed));
        workers_.emplace_back([this, index, seen] { Serve(index, seen); });
      }
      return true;
    } catch (...) {
      return false;  // no thread: the caller computes alone
    }
  }

  // Under busy_ (the only writer of state_): the next generation, with
  // loop_ and stopping_ set before it.
  void Publish(int helpers) {
    const std::uint64_t generation = Generation(state_.load(std::memory_order_relaxed)) + 1;
    state_.store(generation << 32 | static_cast<std::uint32_t>(helpers));
    // A worker counts itself asleep before it checks the state, and the
    // state is stored before the count is read: either it sees the new
    // generation or it is counted here (both sequentially consistent).
    if (sleepers_.load() > 0) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      wake_.notify_all();
    }
  }

  void WaitForHelpers() {
    if (SpinUntil([&] { return pending_.load(std::memory_order_acquire) == 0; })) return;
    std::unique_lock<std::mutex> lock(mutex_);
    owner_asleep_.store(true);
    done_.wait(lock, [&] { return pending_.load() == 0; });
    owner_asleep_.store(false, std::memory_order_relaxed);
  }

  // The state of a generation after `seen`.
  std::uint64_t NextLoop(std::uint64_t seen) {
    std::uint64_t state = 0;
    const auto published = [&](std::memory_order order) {
      state = state_.load(order);
      return Generation(state) != seen;
    };
    if (SpinUntil([&] { return published(std::memory_order_acquire); })) return state;
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return published(std::memory_order_seq_cst); });
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    return state;
  }

  void Serve(int index, std::uint64_t seen) {
    for (;;) {
      const std::uint64_t state = NextLoop(seen);
      if (stopping_.load(std::memory_order_relaxed)) return;
      seen = Generation(state);
      if (index >= Helpers(state)) continue;
      // loop_ stays until this worker's count below reaches the owner.
      Work(*loop_);
      if (pending_.fetch_sub(1) == 1 && owner_asleep_.load()) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        done_.notify_one();
      }
    }
  }

  std::mutex busy_;   // held by the loop that owns the workers
  std::mutex mutex_;  // the sleeping side of wake_ and done_, and Loop::error
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;  // under busy_
  Loop *loop_ = nullptr;              // set before state_ is published
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> pending_{0};  // helpers still working on loop_
  std::atomic<int> sleepers_{0};
  std::atomic<bool> owner_asleep_{false};
  std::atomic<bool> stopping_{false};
};

// The pools are never destroyed: at a Windows process exit the workers are
// gone before static destructors run, and joining them under the loader
// lock would hang; GAUSS_Shutdown joins them (StopKernelThreads).
Pool *&PoolSlot();

#if !defined(_WIN32)
// A child of fork has none of its parent's kernel threads, so a loop handed
// to the parent's pool would wait for them forever: the child, one thread
// when this runs, takes a pool of its own (the parent's copy is left as it
// is, with its mutexes in whatever state the fork found them).
void RenewPoolInChild() { PoolSlot() = new Pool; }
#endif

Pool *FirstPool() {
#if !defined(_WIN32)
  pthread_atfork(nullptr, nullptr, RenewPoolInChild);
#endif
  return new Pool;
}

Pool *&PoolSlot() {
  static Pool *pool = FirstPool();
  return pool;
}

Pool &ThePool() { return *PoolSlot(); }

void Pool::Work(Loop &loop) {
  for (int i = loop.next.fetch_add(1); i < loop.count; i = loop.next.fetch_add(1)) {
    try {
      loop.task(loop.context, i);
    } catch (...) {
      ThePool().Fail(loop);
    }
  }
}

}  // namespace

RunScope::RunScope() noexcept { runs_in_engine.fetch_add(1); }
RunScope::~RunScope() { runs_in_engine.fetch_sub(1); }

int KernelThreads() noexcept {
  if (runs_in_engine.load() > 1) return 1;
  static const int processors = AllowedProcessors();
  const int limit = thread_limit.load();
  return limit > 0 ? std::min(limit, processors) : processors;
}

void ParallelFor(int count, int threads, void (*task)(void *, int), void *context) {
  Loop loop;
  loop.task = task;
  loop.context = context;
  loop.count = count;
  const int helpers = std::min(threads, count) - 1;
  if (helpers <= 0 || !ThePool().Run(loop, helpers)) Pool::Work(loop);
  if (loop.error) std::rethrow_exception(loop.error);
}

void StopKernelThreads() noexcept { ThePool().Stop(); }

void LimitKernelThreads(int threads) noexcept { thread_limit.store(threads); }

}  // namespace kernels
}  // namespace mtengrt
