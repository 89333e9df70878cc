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

void ClearSlots() {
  for (auto &running : g_exec.slotRunning) running = 0;
}

bool ThreadExists(ThreadRun &run) {
  core::NoCancelLock lock(run.lifeLock);
  return run.life == ThreadLife::kJoinable || run.life == ThreadLife::kJoining ||
         (run.life == ThreadLife::kDetached && !run.ended);
}

ThreadLife LifeOf(ThreadRun &run) {
  core::NoCancelLock lock(run.lifeLock);
  return run.life;
}

int StartRunThread(const RunPtr &run, void *(*body)(void *)) {
  auto *held = new (std::nothrow) RunPtr(run);
  if (held == nullptr) return ENOMEM;
  core::NoCancelLock lock(run->lifeLock);
  int result = pthread_create(&run->thread, &core::g_core.threadAttributes, body, held);
  if (result != 0) {
    delete held;
    return result;
  }
  run->life = ThreadLife::kJoinable;
  return 0;
}

int JoinRun(ThreadRun &run, bool *cancelled) {
  {
    core::NoCancelLock lock(run.lifeLock);
    if (run.life != ThreadLife::kJoinable) return ESRCH;
    run.life = ThreadLife::kJoining;
  }
  // Not under the lock: the thread takes it on its way out.
  void *exit = nullptr;
  int result = pthread_join(run.thread, &exit);
  if (cancelled != nullptr) *cancelled = result == 0 && exit == PTHREAD_CANCELED;
  core::NoCancelLock lock(run.lifeLock);
  run.life = result == 0 ? ThreadLife::kJoined : ThreadLife::kJoinable;
  return result;
}

void EndOfRun(void *heldRun) {
  auto *held = static_cast<RunPtr *>(heldRun);
  ThreadRun &run = **held;
  run.busy = 0;
  {
    core::NoCancelLock lock(run.lifeLock);
    run.ended = true;
  }
  delete held;
}

}  // namespace ge::exec
