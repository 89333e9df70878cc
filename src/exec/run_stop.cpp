#include "run_stop.h"

#include <pthread.h>

#include "engine_seam.h"

namespace ge::exec {

namespace {
// The run of the calling execution thread while the engine watches its stop
// request; null on every other thread.
thread_local ThreadRun *t_watchedRun = nullptr;
}  // namespace

void WatchForStop(ThreadRun &run) {
  if (engine::MTENGRT_WatchStop(&run.stopRequest) != 1) return;
  t_watchedRun = &run;
  run.stopWatched = true;
}

bool RequestStop(ThreadRun &run) {
  __atomic_store_n(&run.stopRequest, 1, __ATOMIC_RELEASE);
  return run.stopWatched;
}

bool StopRequestedHere() {
  ThreadRun *run = t_watchedRun;
  return run != nullptr && __atomic_load_n(&run->stopRequest, __ATOMIC_ACQUIRE) != 0;
}

bool RunWasStopped() { return StopRequestedHere(); }

}  // namespace ge::exec
