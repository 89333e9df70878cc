// Thread creation and joining that fail on purpose, for tests on Linux.
//
// The test program defines pthread_create and pthread_join itself; the
// bridge, linked into it statically, calls these, and they forward to the
// thread library's (the next definition, found through dlsym) unless a
// failure is planned. Only calls made from the test program's own code are
// counted and failed: threads that shared libraries start for themselves
// are left alone. A planned failure returns EAGAIN without calling the
// thread library, so a failed join leaves the thread joinable, as a real
// failed join does.
#ifndef VANTREL_TESTS_SWEEP_FAILING_THREADS_H
#define VANTREL_TESTS_SWEEP_FAILING_THREADS_H

#include <pthread.h>

#include <vector>

namespace vt {

enum class ThreadCall { kCreate, kJoin };

inline const char *NameOf(ThreadCall call) {
  return call == ThreadCall::kCreate ? "pthread_create" : "pthread_join";
}

struct ThreadFailure {
  ThreadCall call;
  const void *site;  // the return address of the failed call
};

namespace failing_threads {

// Fails the k-th counted call from now on (1 the next one), and every later
// one when persistent.
void FailAtCall(int k, bool persistent);

// No more failures; the record of the failures made is kept until the
// next plan.
void Stop();

// Called with the thread of a join that is about to fail, before the
// failure returns (null: none). The thread may still be working, and what
// it does then races with the caller's report; a test that examines the
// report waits here until the thread's work is done.
void SetBeforeFailedJoin(void (*wait)(pthread_t thread));

// Failures made under the current or last plan, in order.
int Failed();
std::vector<ThreadFailure> Failures();

}  // namespace failing_threads
}  // namespace vt

#endif  // VANTREL_TESTS_SWEEP_FAILING_THREADS_H
