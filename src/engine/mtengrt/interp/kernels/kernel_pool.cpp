#include "kernel_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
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

#ifdef _WIN32
// The pool's lock and wake-ups on Windows: the system's slim lock and
// condition variable, which wait in user mode. The C++ runtime's mutex and
// condition variable sit on the thread library's semaphores, a kernel
// object per wait and wake (under Wine a call into its server), and the
// factorisations run many short parallel loops, each of which wakes the
// workers and waits for them.
class PoolMutex {
 public:
  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK *native() noexcept { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class PoolCondition {
 public:
  template <class Ready>
  void wait(std::unique_lock<PoolMutex> &lock, Ready ready) {
    while (!ready()) SleepConditionVariableSRW(&condition_, lock.mutex()->native(), INFINITE, 0);
  }
  void wait_for_milliseconds(std::unique_lock<PoolMutex> &lock, DWORD milliseconds) {
    SleepConditionVariableSRW(&condition_, lock.mutex()->native(), milliseconds, 0);
  }
  void notify_one() noexcept { WakeConditionVariable(&condition_); }
  void notify_all() noexcept { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
#else
using PoolMutex = std::mutex;
using PoolCondition = std::condition_variable;
#endif

struct Loop {
  void (*task)(void *, int);
  void *context;
  int count;
  std::atomic<int> next{0};
  std::exception_ptr error;  // the first, under Pool::mutex_
};

class Pool {
 public:
  // True when it ran the loop with `helpers` kernel threads; false when the
  // threads are busy with another loop or cannot be started.
  bool Run(Loop &loop, int helpers) {
    std::unique_lock<std::mutex> owner(busy_, std::try_to_lock);
    if (!owner.owns_lock() || !Start(helpers)) return false;
    {
      std::lock_guard<PoolMutex> lock(mutex_);
      loop_ = &loop;
      helpers_ = helpers;
      pending_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    Work(loop);
    std::unique_lock<PoolMutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    loop_ = nullptr;
    return true;
  }

  void Stop() noexcept {
    std::lock_guard<std::mutex> owner(busy_);
    std::vector<WorkerThread> workers;
    {
      std::unique_lock<PoolMutex> lock(mutex_);
      stopping_ = true;
      workers.swap(workers_);
      wake_.notify_all();
      AwaitLeaving(lock, workers);
    }
    for (WorkerThread &worker : workers) Release(worker);
    std::lock_guard<PoolMutex> lock(mutex_);
    stopping_ = false;
  }

  // Records the first exception of a task.
  void Fail(Loop &loop) {
    std::lock_guard<PoolMutex> lock(mutex_);
    if (!loop.error) loop.error = std::current_exception();
  }

  static void Work(Loop &loop);

 private:
  // Under busy_: makes sure `helpers` workers exist.
  bool Start(int helpers) {
    try {
      std::lock_guard<PoolMutex> lock(mutex_);
      while (static_cast<int>(workers_.size()) < helpers) {
        const int index = static_cast<int>(workers_.size());
        workers_.reserve(workers_.size() + 1);
        // A new worker waits for the next loop, not for the last one.
        if (!Launch(index, generation_)) return false;
        ++serving_;
      }
      return true;
    } catch (...) {
      return false;  // no thread: the caller computes alone
    }
  }

  void Serve(int index, unsigned seen) {
    std::unique_lock<PoolMutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) break;
      seen = generation_;
      if (index >= helpers_) continue;
      Loop &loop = *loop_;
      lock.unlock();
      Work(loop);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
    // The last the worker does with the pool.
    --serving_;
    left_.notify_all();
  }

#ifdef _WIN32
  // A kernel thread on Windows is a system thread that holds a reference
  // to this library from its start and gives it back as it ends
  // (FreeLibraryAndExitThread). The engine may be shut down under the
  // loader lock: a host that unloads the bridge without shutting down has
  // the bridge shut the engine down in its DllMain, where no thread can end
  // (ending takes the loader lock), so joining would hang the host. Stop
  // waits only until each worker has left the pool, and the reference keeps
  // the library's code mapped until the last of them has ended.
  using WorkerThread = HANDLE;

  struct Launched {
    Pool *pool;
    int index;
    unsigned seen;
    HMODULE library;
  };

  static DWORD WINAPI WorkerMain(void *argument) {
    const Launched launched = *static_cast<Launched *>(argument);
    delete static_cast<Launched *>(argument);
    launched.pool->Serve(launched.index, launched.seen);
    FreeLibraryAndExitThread(launched.library, 0);
  }

  // Under mutex_, with room for one more in workers_.
  bool Launch(int index, unsigned seen) {
    HMODULE library = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&WorkerMain), &library)) {
      return false;
    }
    Launched *launched = new (std::nothrow) Launched{this, index, seen, library};
    const HANDLE thread =
        launched != nullptr ? CreateThread(nullptr, 0, WorkerMain, launched, 0, nullptr) : nullptr;
    if (thread == nullptr) {
      delete launched;
      FreeLibrary(library);
      return false;
    }
    workers_.push_back(thread);
    return true;
  }

  // Under mutex_: until every worker has left the pool. At a process's
  // exit the system has already ended them wherever they were: a worker
  // whose thread has ended is not waited for.
  void AwaitLeaving(std::unique_lock<PoolMutex> &lock, const std::vector<WorkerThread> &workers) {
    while (serving_ > 0) {
      const bool running = std::any_of(workers.begin(), workers.end(), [](HANDLE thread) {
        return WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
      });
      if (!running) break;
      left_.wait_for_milliseconds(lock, 1);
    }
  }

  static void Release(WorkerThread thread) { CloseHandle(thread); }
#else
  using WorkerThread = std::thread;

  // Under mutex_, with room for one more in workers_.
  bool Launch(int index, unsigned seen) {
    workers_.emplace_back([this, index, seen] { Serve(index, seen); });
    return true;
  }

  // Joining (Release) waits for the workers.
  void AwaitLeaving(std::unique_lock<PoolMutex> &, const std::vector<WorkerThread> &) {}

  static void Release(WorkerThread &thread) { thread.join(); }
#endif

  std::mutex busy_;  // held by the loop that owns the workers
  PoolMutex mutex_;
  PoolCondition wake_, done_, left_;
  std::vector<WorkerThread> workers_;
  Loop *loop_ = nullptr;
  int helpers_ = 0;
  int pending_ = 0;  // helpers still working on loop_
  int serving_ = 0;  // workers started that have not left Serve
  unsigned generation_ = 0;
  bool stopping_ = false;
};

// The pools are never destroyed: at a Windows process exit the workers are
// gone before static destructors run; GAUSS_Shutdown ends them
// (StopKernelThreads).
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
