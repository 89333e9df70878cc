// Control of single slots' threads (close, detach, inspect, close all) and
// the two options that apply to later runs. Host threads may act on the same
// slot at once: each join or detach is claimed under the run's lock
// (JoinRun, the helpers below), so only one caller gets it.
#include <errno.h>

#include "errors.h"
#include "exec_state.h"
#include "locks.h"
#include "run_stop.h"
#include "vantrel_ge.h"

using ge::exec::g_exec;
using ge::exec::RunPtr;
using ge::exec::ThreadLife;

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < ge::exec::kSlotCount; }

int ReportBadSlot(const char *caller) {
  return ge_ReportError(0, caller, "Thread slot out of range");
}

// Asks a working run to end: through the engine where it can stop the run
// itself, unwinding all it holds; else by cancelling the thread. 0 or the
// cancellation request's error number. REQUIRES: run.lifeLock held and the
// thread not ended, so that its handle is valid.
int StopOrCancel(ge::exec::ThreadRun &run) {
  if (ge::exec::RequestStop(run)) return 0;
  return pthread_cancel(run.thread);
}

// Detaches a joinable run's thread that is still working and asks it to
// stop. The request goes first, while the handle is certainly valid: a
// detached thread's handle may be gone as soon as it ends.
int CancelAndDetach(ge::exec::ThreadRun &run) {
  ge::core::NoCancelLock lock(run.lifeLock);
  // A caller waiting in its join (a synchronous ge_Exec) keeps the thread:
  // it is only asked to stop, and the waiting caller learns it was.
  if (run.state.life == ThreadLife::kJoining && !run.state.ended) {
    int cancelled = StopOrCancel(run);
    if (cancelled != 0) return ge_ReportError(cancelled, "ge_ThreadClose", "");
    return 0;
  }
  // Another caller joined or detached it meanwhile.
  if (run.state.life != ThreadLife::kJoinable) return ge_ReportError(ESRCH, "ge_ThreadClose", "");
  if (!run.state.ended) {
    int cancelled = StopOrCancel(run);
    if (cancelled != 0) return ge_ReportError(cancelled, "ge_ThreadClose", "");
  }
  int detached = ge::exec::DetachRunLocked(run);
  if (detached != 0) return ge_ReportError(detached, "ge_ThreadClose", "");
  return 0;
}

// Asks a detached run's thread to stop, if it has not ended yet.
int CancelDetached(ge::exec::ThreadRun &run) {
  ge::core::NoCancelLock lock(run.lifeLock);
  if (run.state.life != ThreadLife::kDetached || run.state.ended) return 0;
  int cancelled = StopOrCancel(run);
  if (cancelled != 0) return ge_ReportError(cancelled, "ge_ThreadClose", "");
  return 0;
}

}  // namespace

GE_API(int) ge_ThreadClose(int slot) {
  if (!ValidSlot(slot)) return ReportBadSlot("ge_ThreadClose");
  RunPtr run = ge::exec::SlotRun(slot);
  // Existence is tracked in the run, not probed on a handle that may no
  // longer be valid.
  ge::exec::ThreadFlags flags{};
  if (run == nullptr || !(flags = ge::exec::FlagsOf(*run)).exists) {
    return ge_ReportError(ESRCH, "ge_ThreadClose", "");
  }
  if (flags.joinable && !flags.busy) {
    int joined = ge::exec::JoinRun(*run);
    if (joined != 0) return ge_ReportError(joined, "ge_ThreadClose", "");
  } else if (flags.joinable) {
    if (CancelAndDetach(*run) != 0) return 1;
  } else if (flags.busy) {
    if (CancelDetached(*run) != 0) return 1;
  }
  g_exec.slotRunning[slot] = 0;
  return 0;
}

GE_API(int) ge_ThreadCloseall(void) {
  if (g_exec.execMode == ge::exec::kIdle) return 0;
  int failures = 0;
  for (int slot = 0; slot < ge::exec::kSlotCount; ++slot) {
    if (g_exec.slotRunning[slot] == 1) failures += ge_ThreadClose(slot);
  }
  g_exec.execMode = ge::exec::kIdle;
  return failures > 0 ? 1 : 0;
}

GE_API(int) ge_ThreadDetach(int slot) {
  if (!ValidSlot(slot)) return ReportBadSlot("ge_ThreadDetach");
  RunPtr run = ge::exec::SlotRun(slot);
  if (g_exec.slotRunning[slot] == 0 || run == nullptr) {
    return ge_ReportError(EINVAL, "ge_ThreadDetach", "");
  }
  int result = !ge::exec::FlagsOf(*run).busy
                   ? ge::exec::JoinRun(*run, nullptr, ThreadLife::kReleased)
                   : ge::exec::DetachRun(*run);
  if (result != 0) return ge_ReportError(result, "ge_ThreadDetach", "");
  g_exec.slotRunning[slot] = 0;
  return 0;
}

GE_API(int) ge_ThreadInfo(int slot, int *exists, int *detached, int *finished) {
  if (!ValidSlot(slot)) return ReportBadSlot("ge_ThreadInfo");
  RunPtr run = ge::exec::SlotRun(slot);
  // A slot never used reads: no thread, detached, finished.
  ge::exec::ThreadFlags flags{false, false, false};
  if (run != nullptr) flags = ge::exec::FlagsOf(*run);
  if (exists != nullptr) *exists = flags.exists ? 1 : 0;
  if (detached != nullptr) *detached = flags.joinable ? 0 : 1;
  if (finished != nullptr) *finished = flags.busy ? 0 : 1;
  return 0;
}

GE_API(int) ge_ThreadSafe(int flag) {
  g_exec.threadSafeFlag = flag != 0 ? 1 : 0;
  return 0;
}

// Recorded as the host's choice; execution threads are cancelled the
// deferred way in either case (execution.cpp says why).
GE_API(int) ge_ThreadType(int flag) {
  g_exec.cancelType = flag != 0 ? 1 : 0;
  return 0;
}
