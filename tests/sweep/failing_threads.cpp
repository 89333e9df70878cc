/*
 * Stands in front of the thread library's pthread_create and pthread_join and returns EAGAIN for
 * the calls a plan picks. Each wrapper hands its return address to Decide, which ignores foreign
 * callers, counts down and records the failure; 0 lets the call through. The plan and the record
 * share one lock, which is not held while the join callback or the real function runs.
 */
#include "sweep/failing_threads.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

#include <mutex>

namespace vt::failing_threads {
namespace {

std::mutex g_lock;
bool g_armed = false;
bool g_persistent = false;
// Counted calls left up to and including the first failure. With k = 3 two calls pass, taking it
// to 2 and then 1, and the third fails.
int g_countdown = 0;
std::vector<ThreadFailure> g_failures;
void (*g_beforeFailedJoin)(pthread_t) = nullptr;

// Whether a call returning to `site` comes from this program's own code.
bool FromThisProgram(const void *site) {
  // The load address of the object that holds this function, looked up once; a site belongs to the
  // program when its object has the same address.
  static const void *const programBase = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void *>(&FromThisProgram), &info) != 0 ? info.dli_fbase
                                                                                : nullptr;
  }();
  Dl_info info{};
  return dladdr(site, &info) != 0 && info.dli_fbase == programBase;
}

}  // namespace

void FailAtCall(int k, bool persistent) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_failures.clear();
  g_countdown = k;
  g_persistent = persistent;
  g_armed = true;
}

void Stop() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_armed = false;
}

void SetBeforeFailedJoin(void (*wait)(pthread_t)) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_beforeFailedJoin = wait;
}

void BeforeFailedJoin(pthread_t thread) {
  void (*wait)(pthread_t);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Copied under the lock but called without it: the callback may wait for a thread that itself
    // creates or joins threads, and Decide needs this lock.
    wait = g_beforeFailedJoin;
  }
  if (wait != nullptr) wait(thread);
}

int Failed() {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<int>(g_failures.size());
}

std::vector<ThreadFailure> Failures() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_failures;
}

// EAGAIN when this call is planned to fail, else 0.
int Decide(ThreadCall call, const void *site) {
  // Checked first, so foreign calls neither use up the countdown nor appear in the record.
  if (!FromThisProgram(site)) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_armed) return 0;
  if (g_countdown > 1) {
    --g_countdown;
    return 0;
  }
  // A persistent plan stays armed with the countdown at 1 or below, so each later counted call
  // fails too.
  if (!g_persistent) g_armed = false;
  g_failures.push_back({call, site});
  return EAGAIN;
}

}  // namespace vt::failing_threads

extern "C" {

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*body)(void *),
                   void *argument) {
  using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  // The return address must be taken in the wrapper itself: taken inside Decide, it would name
  // this wrapper, and every caller would pass as the program's own.
  int injected = vt::failing_threads::Decide(vt::ThreadCall::kCreate, __builtin_return_address(0));
  // `*thread` is left unwritten, so the caller has no thread to join.
  if (injected != 0) return injected;
  return real(thread, attributes, body, argument);
}

int pthread_join(pthread_t thread, void **exit) {
  using Join = int (*)(pthread_t, void **);
  static const auto real = reinterpret_cast<Join>(dlsym(RTLD_NEXT, "pthread_join"));
  int injected = vt::failing_threads::Decide(vt::ThreadCall::kJoin, __builtin_return_address(0));
  if (injected != 0) {
    vt::failing_threads::BeforeFailedJoin(thread);
    return injected;
  }
  return real(thread, exit);
}

}  // extern "C"
