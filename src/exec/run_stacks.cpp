#include "run_stacks.h"

#include "core_state.h"
#include "exec_state.h"
#include "thread_stack.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

#include "locks.h"
#endif

namespace ge::exec {

#if defined(_WIN32)

int CreateThreadOnRunStack(pthread_t *thread, void *(*body)(void *), void *argument, int *stack) {
  *stack = kNoRunStack;
  return pthread_create(thread, &core::g_core.threadAttributes, body, argument);
}

void ReturnRunStack(int) {}

int FreeRunStacks() { return -1; }

void GuardEveryRunStack() {}

int GuardedRunStacks() { return -1; }

#else

namespace {

// As many stacks as there are slots: a full batch and its synchronous
// neighbour. Threads beyond that (detached threads still running while
// their slots serve new runs) get stacks from the thread library.
constexpr int kPooledStacks = kSlotCount;

class StackPool {
 public:
  // A free block, or null when none is free or the pool could not be
  // mapped.
  char *Take(int *index) {
    core::NoCancelLock lock(lock_);
    if (!mapped_ && !Map()) return nullptr;
    if (freeCount_ == 0) return nullptr;
    const int taken = free_[freeCount_ - 1];
    if (taken >= guarded_ && !GuardThrough(taken)) return nullptr;
    --freeCount_;
    *index = taken;
    return base_ + static_cast<size_t>(taken) * blockSize_;
  }

  void Give(int index) {
    core::NoCancelLock lock(lock_);
    free_[freeCount_++] = index;
  }

  // Maps the pool and sets every block's guard page now. False when the
  // system refuses; the launches then guard blocks as before.
  bool GuardAll() {
    core::NoCancelLock lock(lock_);
    if (!mapped_ && !Map()) return false;
    return GuardThrough(kPooledStacks - 1);
  }

  int GuardedCount() {
    core::NoCancelLock lock(lock_);
    return guarded_;
  }

  int FreeCount() {
    core::NoCancelLock lock(lock_);
    return mapped_ ? freeCount_ : kPooledStacks;
  }

  size_t Guard() const { return guard_; }

 private:
  // Reserves every block at once, so that a launch never maps. The guard
  // pages (one mprotect each, each splitting the mapping) are set as blocks
  // are first needed, in runs that double, so a process that launches a few
  // runs pays for a few guards; arming a batch sets them all (GuardAll).
  bool Map() {
    if (failed_) return false;
    long page = sysconf(_SC_PAGESIZE);
    guard_ = page > 0 ? static_cast<size_t>(page) : 4096;
    blockSize_ = guard_ + core::kThreadStackSize;
    size_t total = blockSize_ * kPooledStacks;
    void *base = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
      failed_ = true;
      return false;
    }
    base_ = static_cast<char *>(base);
    // Handed out from the lowest block up.
    for (int i = 0; i < kPooledStacks; ++i) free_[i] = kPooledStacks - 1 - i;
    freeCount_ = kPooledStacks;
    mapped_ = true;
    return true;
  }

  // Sets the guard pages of every block up to `index`, and of as many more
  // as are guarded already (at least kFirstGuarded). False when the system
  // refuses; the blocks guarded so far stay usable.
  bool GuardThrough(int index) {
    int until = guarded_ * 2;
    if (until < kFirstGuarded) until = kFirstGuarded;
    if (until <= index) until = index + 1;
    if (until > kPooledStacks) until = kPooledStacks;
    for (; guarded_ < until; ++guarded_) {
      if (mprotect(base_ + static_cast<size_t>(guarded_) * blockSize_, guard_, PROT_NONE) != 0)
        return guarded_ > index;
    }
    return true;
  }

  static constexpr int kFirstGuarded = 8;

  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
  bool mapped_ = false;
  bool failed_ = false;
  char *base_ = nullptr;
  size_t guard_ = 0;
  size_t blockSize_ = 0;
  int free_[kPooledStacks] = {};
  int freeCount_ = 0;
  int guarded_ = 0;  // blocks [0, guarded_) have their guard page
};

// Its blocks are never unmapped: detached threads may run on them until
// the process ends.
StackPool g_pool;

StackPool &Pool() { return g_pool; }

}  // namespace

int CreateThreadOnRunStack(pthread_t *thread, void *(*body)(void *), void *argument, int *stack) {
  *stack = kNoRunStack;
  int index = -1;
  char *block = Pool().Take(&index);
  if (block == nullptr) {
    return pthread_create(thread, &core::g_core.threadAttributes, body, argument);
  }
  pthread_attr_t attributes;
  int result = pthread_attr_init(&attributes);
  if (result == 0) {
    pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
    result = pthread_attr_setstack(&attributes, block + Pool().Guard(), core::kThreadStackSize);
    if (result == 0) result = pthread_create(thread, &attributes, body, argument);
    pthread_attr_destroy(&attributes);
  }
  if (result != 0) {
    Pool().Give(index);
    return result;
  }
  *stack = index;
  return 0;
}

void ReturnRunStack(int stack) {
  if (stack != kNoRunStack) Pool().Give(stack);
}

void GuardEveryRunStack() { Pool().GuardAll(); }

int GuardedRunStacks() { return Pool().GuardedCount(); }

int FreeRunStacks() { return Pool().FreeCount(); }

#endif

}  // namespace ge::exec
