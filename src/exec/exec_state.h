// Process-wide state of execution: the thread slots, the execution mode and
// the batch settings. One instance per process, `g_exec`.
//
// A slot holds the record of the run launched in it last. The record is
// shared by the slot and the run's thread, so that it lives until both are
// done with it: a detached thread keeps its own record, text and output
// list even when its slot is handed to a new run.
#ifndef VANTREL_EXEC_EXEC_STATE_H
#define VANTREL_EXEC_EXEC_STATE_H

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "gauss_api.h"
#include "run_stacks.h"

namespace ge::exec {

constexpr int kSlotCount = 1024;    // slot 0 synchronous, 1..1023 batch threads
constexpr int kBatchNameSize = 80;  // 79 characters and the terminator
constexpr int32_t kExecCode = 1;    // execType of a code run; any other is a procedure

enum ExecMode : int32_t { kIdle = 0, kBatchArmed = 1, kCollecting = 2, kSynchronous = 3 };

// Who holds a run's thread, as the slot's operations see it.
enum class ThreadLife : int32_t {
  kNotStarted,  // no thread: creation failed or not yet tried
  kJoinable,    // created and not yet joined; it may have finished its work
  kJoining,     // a caller has claimed the join and is waiting in it
  kJoined,      // joined by a close or a collection: gone
  kReleased,    // joined by a detach request: gone, and reads as detached
  kDetached,    // detached: gone once its body has ended
};

// The one state of a run's thread, guarded by the run's lifeLock. The flags
// that the host's calls read are derived from it (FlagsOf), never kept
// beside it.
struct ThreadState {
  ThreadLife life = ThreadLife::kNotStarted;
  // The thread body has ended, or no thread will run it (creation failed).
  // A run is busy from its launch until then.
  bool ended = false;
};

// The slot flags of a run, read together from one state.
struct ThreadFlags {
  bool exists;    // created and neither joined nor, once detached, ended
  bool joinable;  // not detached; a join by close or collection keeps it
  bool busy;      // launched and its body not yet ended
};

// One run: the request, fixed at launch, and what its thread reports back.
struct ThreadRun : std::enable_shared_from_this<ThreadRun> {
  ThreadRun() = default;
  ~ThreadRun();
  ThreadRun(const ThreadRun &) = delete;
  ThreadRun &operator=(const ThreadRun &) = delete;

  char *programText = nullptr;  // the run's own copy: code, path or procedure name
  int32_t inputList = 0;
  int32_t resultList = 0;
  int32_t workspace = 0;
  int32_t threadSafe = 0;
  int32_t execType = 0;
  int32_t slotIndex = 0;
  GAUSS_ArgList_t *outputList = nullptr;  // the thread hands its output back here

  // Written by the run's thread, read by the host's calls.
  std::atomic<int32_t> outputLength{0};  // bytes handed back; 0 = nothing waiting
  std::atomic<int32_t> status{0};

  // The cooperative stop (run_stop.h): set by a host call that ends the run,
  // watched by the engine while the thread runs (read and written with
  // atomic operations on both sides, so a plain int the engine can read).
  int stopRequest = 0;
  std::atomic<bool> stopWatched{false};  // the engine honours stopRequest

  pthread_t thread{};
  // Guards `state`, and so the end of the thread against a detach or
  // cancellation request: while a caller holds it, a thread whose body has
  // not ended is alive.
  pthread_mutex_t lifeLock = PTHREAD_MUTEX_INITIALIZER;
  ThreadState state;  // guarded by lifeLock
  // The pooled stack the thread runs on (run_stacks.h), until it is joined.
  int stack = kNoRunStack;  // guarded by lifeLock
};

using RunPtr = std::shared_ptr<ThreadRun>;

struct ExecState {
  std::atomic<int32_t> execMode{kIdle};
  std::atomic<int32_t> threadCount{-1};  // -1 no run; 0 synchronous; launches of a batch
  std::atomic<int32_t> slotRunning[kSlotCount] = {};  // launched, not yet collected or released
  std::atomic<int32_t> cancelType{1};  // the host's choice: 1 deferred, 0 asynchronous
  std::atomic<uint8_t> threadSafeFlag{0};
  int32_t batchArgIndex = 0;  // result argument gathered per thread; 0 or less: none
  char batchResultName[kBatchNameSize] = {};
};

extern ExecState g_exec;

// The run record of a slot (null when the slot was never used), and
// replacing it. Safe from any thread.
RunPtr SlotRun(int slot);
void SetSlotRun(int slot, RunPtr run);

// Replaces the record of a slot only while it is still `expected`; whether
// it did.
bool ReplaceSlotRunIf(int slot, const RunPtr &expected, RunPtr replacement);

// Clears every slot's running flag (the load step).
void ClearSlots();

// The slot flags of a run now.
ThreadFlags FlagsOf(ThreadRun &run);

// Starts a thread for `run` with the library's thread attributes; `body`
// receives a heap-held RunPtr that it must release through EndOfRun. Returns
// pthread_create's result; after a failure the run reads ended, not busy.
int StartRunThread(const RunPtr &run, void *(*body)(void *));

// Joins a run's thread. The join is claimed under the run's lock, so that
// whatever host threads call, one joins and every other caller, and every
// caller after a detach, gets ESRCH, as for a thread that no longer exists.
// Otherwise pthread_join's result; after 0 the run's life is `joinedAs`
// (kJoined or kReleased), and *cancelled (when given) tells whether the
// thread ended by cancellation.
int JoinRun(ThreadRun &run, bool *cancelled = nullptr, ThreadLife joinedAs = ThreadLife::kJoined);

// Detaches a joinable run's thread without cancelling it: ESRCH when it is
// no longer joinable, else pthread_detach's result. A thread on a pooled
// stack is detached for the library's part only: it is joined, and its
// stack given back, by the first launch, collection or unload step after
// its end.
int DetachRun(ThreadRun &run);

// Joins every run detached for the library's part whose body has ended,
// and gives its stack back. Safe from any thread.
void JoinEndedAbandonedRuns();

// The same for a caller that holds the run's lifeLock and has seen the run
// joinable.
int DetachRunLocked(ThreadRun &run);

// The life of a run's thread now.
ThreadLife LifeOf(ThreadRun &run);

// The end of every run's thread, also when it is cancelled: the body marked
// ended (the run is no longer busy) and the thread's reference to its
// record released.
void EndOfRun(void *heldRun);

}  // namespace ge::exec

#endif  // VANTREL_EXEC_EXEC_STATE_H
