// The keyboard feed: a pending character or a new time-out for the input
// hooks, stored by a short-lived worker thread that the call starts and
// joins, in slot 0.
#include "errors.h"
#include "exec_state.h"
#include "input_hooks.h"
#include "out_of_memory.h"
#include "vantrel_ge.h"

namespace {

enum FeedMode { kFeedCharacter = 1, kFeedTimeout = 2 };

void *ge_WorkThreadBody(void *heldRun) {
  ge::exec::ThreadRun &run = **static_cast<ge::exec::RunPtr *>(heldRun);
  pthread_cleanup_push(ge::exec::EndOfRun, heldRun);
  int status;
  switch (run.execType) {
    case kFeedCharacter:
      status = ge_SetInputChar(run.inputList);
      break;
    case kFeedTimeout:
      status = ge_SetInputTimeout(run.inputList);
      break;
    default:
      status = ge_ReportError(0, "ge_WorkThread", "Program Error");
      break;
  }
  run.status = status;
  pthread_cleanup_pop(1);
  return nullptr;
}

// Starts the worker thread of `run` and joins it; 1 after a report.
int StartAndJoin(const ge::exec::RunPtr &run) {
  int created = ge::exec::StartRunThread(run, ge_WorkThreadBody);
  if (created != 0) {
    return ge_ReportError(created, "ge_WorkThread: pthread_create", "");
  }
  int joined = ge::exec::JoinRun(*run);
  if (joined != 0) {
    // Not left joinable with nobody to join it: detached, the thread (and
    // its stack) is given back after its end.
    ge::exec::DetachRun(*run);
    return ge_ReportError(joined, "ge_WorkThread: pthread_join error", "");
  }
  return 0;
}

// A synchronous run not yet joined (its host waits in the join, or the join
// failed and ge_ThreadCloseall is to find it) is slot 0's record again, so
// that closing slot 0 reaches its thread.
void GiveSlotBack(const ge::exec::RunPtr &feed, const ge::exec::RunPtr &synchronous) {
  if (synchronous == nullptr) return;
  ge::exec::ThreadLife life = ge::exec::LifeOf(*synchronous);
  if (life != ge::exec::ThreadLife::kJoinable && life != ge::exec::ThreadLife::kJoining) return;
  ge::exec::ReplaceSlotRunIf(0, feed, synchronous);
}

}  // namespace

GE_API(int) ge_WorkThread(int mode, int value, int spare) {
  auto run = ge::core::MakeSharedOrNull<ge::exec::ThreadRun>();
  if (run == nullptr) return ge_ReportError(ENOMEM, "ge_WorkThread", "");
  run->execType = mode;
  run->inputList = value;
  run->resultList = spare;
  run->slotIndex = 0;
  // Slot 0 now describes this request; a synchronous run waiting there keeps
  // its own record and thread, and gets the slot back afterwards.
  ge::exec::RunPtr synchronous = ge::exec::SlotRun(0);
  ge::exec::SetSlotRun(0, run);
  int status = StartAndJoin(run);
  GiveSlotBack(run, synchronous);
  return status;
}
