#include "exec_state.h"

#include <errno.h>
#include <stdlib.h>

#include <new>

#include "core_state.h"
#include "engine_seam.h"
#include "locks.h"

namespace ge::exec {

ExecState g_exec;

namespace {
// Guards the table of slot records, which host threads may replace (a
// keyboard feed takes slot 0 while a synchronous run waits).
pthread_mutex_t g_slotsLock = PTHREAD_MUTEX_INITIALIZER;
RunPtr g_slots[kSlotCount];

// Runs detached for the library's part whose threads still hold a pooled
// stack, by stack (a stack has at most one such run): joined once they have
// ended. A fixed table, so that detaching and launching never allocate.
pthread_mutex_t g_abandonedLock = PTHREAD_MUTEX_INITIALIZER;
RunPtr g_abandoned[kSlotCount];
int g_abandonedCount = 0;

void Abandon(RunPtr run) {
  core::NoCancelLock lock(g_abandonedLock);
  RunPtr &entry = g_abandoned[run->stack];
  if (entry == nullptr) ++g_abandonedCount;
  entry = std::move(run);
}

}  // namespace

ThreadRun::~ThreadRun() {
  free(programText);
  if (outputList != nullptr) engine::GAUSS_FreeArgList(outputList);
  pthread_mutex_destroy(&lifeLock);
}

RunPtr SlotRun(int slot) {
  core::NoCancelLock lock(g_slotsLock);
  return g_slots[slot];
}

void SetSlotRun(int slot, RunPtr run) {
  RunPtr previous;  // released after the lock: it may free the run's engine list
  core::NoCancelLock lock(g_slotsLock);
  previous = std::move(g_slots[slot]);
  g_slots[slot] = std::move(run);
}

bool ReplaceSlotRunIf(int slot, const RunPtr &expected, RunPtr replacement) {
  RunPtr previous;  // released after the lock, as above
  core::NoCancelLock lock(g_slotsLock);
  if (g_slots[slot] != expected) return false;
  previous = std::move(g_slots[slot]);
  g_slots[slot] = std::move(replacement);
  return true;
}

void ClearSlots() {
  for (auto &running : g_exec.slotRunning) running = 0;
}

ThreadFlags FlagsOf(ThreadRun &run) {
  core::NoCancelLock lock(run.lifeLock);
  ThreadLife life = run.state.life;
  ThreadFlags flags;
  flags.exists = life == ThreadLife::kJoinable || life == ThreadLife::kJoining ||
                 (life == ThreadLife::kDetached && !run.state.ended);
  flags.joinable = life != ThreadLife::kDetached && life != ThreadLife::kReleased;
  flags.busy = !run.state.ended;
  return flags;
}

ThreadLife LifeOf(ThreadRun &run) {
  core::NoCancelLock lock(run.lifeLock);
  return run.state.life;
}

namespace {

// Takes the first entry of the table at or after *stack out of it, or null
// when there is none.
RunPtr TakeAbandoned(int *stack) {
  core::NoCancelLock lock(g_abandonedLock);
  if (g_abandonedCount == 0) return nullptr;
  for (; *stack < kSlotCount; ++*stack) {
    if (g_abandoned[*stack] == nullptr) continue;
    --g_abandonedCount;
    return std::move(g_abandoned[*stack]);
  }
  return nullptr;
}

// Joins a run whose body has ended and gives its stack back; whether it
// did. After its body a thread only leaves: the join waits no longer than
// that.
bool JoinIfEnded(ThreadRun &run) {
  {
    core::NoCancelLock lock(run.lifeLock);
    if (!run.state.ended) return false;
  }
  if (pthread_join(run.thread, nullptr) != 0) return false;
  core::NoCancelLock lock(run.lifeLock);
  ReturnRunStack(run.stack);
  run.stack = kNoRunStack;
  return true;
}

}  // namespace

// Each run is examined out of the table, without the table's lock: a
// detach takes that lock while it holds the run's. A run not joined goes
// back in; the last reference to a joined one frees it, outside every lock.
void JoinEndedAbandonedRuns() {
  for (int stack = 0; stack < kSlotCount; ++stack) {
    RunPtr run = TakeAbandoned(&stack);
    if (run == nullptr) return;
    if (!JoinIfEnded(*run)) Abandon(std::move(run));
  }
}

int StartRunThread(const RunPtr &run, void *(*body)(void *)) {
  JoinEndedAbandonedRuns();
  auto *held = new (std::nothrow) RunPtr(run);
  if (held == nullptr) return ENOMEM;
  core::NoCancelLock lock(run->lifeLock);
  int result = CreateThreadOnRunStack(&run->thread, body, held, &run->stack);
  if (result != 0) {
    delete held;
    run->state.ended = true;  // no body will run
    return result;
  }
  run->state.life = ThreadLife::kJoinable;
  return 0;
}

int JoinRun(ThreadRun &run, bool *cancelled, ThreadLife joinedAs) {
  {
    core::NoCancelLock lock(run.lifeLock);
    if (run.state.life != ThreadLife::kJoinable) return ESRCH;
    run.state.life = ThreadLife::kJoining;
  }
  // Not under the lock: the thread takes it on its way out.
  void *exit = nullptr;
  int result = pthread_join(run.thread, &exit);
  if (cancelled != nullptr) *cancelled = result == 0 && exit == PTHREAD_CANCELED;
  core::NoCancelLock lock(run.lifeLock);
  run.state.life = result == 0 ? joinedAs : ThreadLife::kJoinable;
  if (result == 0) {
    ReturnRunStack(run.stack);
    run.stack = kNoRunStack;
  }
  return result;
}

int DetachRun(ThreadRun &run) {
  core::NoCancelLock lock(run.lifeLock);
  if (run.state.life != ThreadLife::kJoinable) return ESRCH;
  return DetachRunLocked(run);
}

int DetachRunLocked(ThreadRun &run) {
  if (run.stack != kNoRunStack) {
    run.state.life = ThreadLife::kDetached;
    Abandon(run.shared_from_this());
    return 0;
  }
  int detached = pthread_detach(run.thread);
  if (detached == 0) run.state.life = ThreadLife::kDetached;
  return detached;
}

void EndOfRun(void *heldRun) {
  auto *held = static_cast<RunPtr *>(heldRun);
  ThreadRun &run = **held;
  {
    core::NoCancelLock lock(run.lifeLock);
    run.state.ended = true;
  }
  delete held;
}

}  // namespace ge::exec
