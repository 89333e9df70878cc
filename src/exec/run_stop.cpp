#include "run_stop.h"

#include <pthread.h>

#include "engine_seam.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ASAN 1
#endif
#endif

#if defined(VANTREL_ASAN)
extern "C" void __asan_handle_no_return(void);
#endif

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

void EndThreadIfStopped() {
  if (!StopRequestedHere()) return;
  // The engine's frames are gone: only the bridge's own remain, which keep
  // what they hold in cancellation cleanup handlers. A cancellation of the
  // thread by itself is carried out by the bridge's own thread library on
  // every target.
#if defined(VANTREL_ASAN)
  __asan_handle_no_return();  // glibc's forced unwind does not tell ASan
#endif
  int ignored;
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &ignored);
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &ignored);
  pthread_cancel(pthread_self());
  pthread_testcancel();
}

}  // namespace ge::exec
