#include "work_gate.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace ge::exec {

namespace {

pthread_mutex_t g_gateLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_gateFreed = PTHREAD_COND_INITIALIZER;
int g_inside = 0;          // guarded by g_gateLock
bool g_stalled = false;    // open for every waiter until the gate empties
bool g_watched = false;    // one waiter keeps the time; the others sleep untimed
bool g_launching = false;  // the host is launching a batch (narrow capacity)
timespec g_lastPassage{};  // when a run last entered or left

// The processors the process may use, counted once.
int Processors() {
  static const int processors = [] {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
      return CPU_COUNT(&set);
    }
#endif
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
  }();
  return processors;
}

// REQUIRES: g_gateLock held.
int Capacity() {
  if (g_launching) return Processors() > 1 ? Processors() - 1 : 1;
  return Processors() * kRunsPerProcessor;
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

timespec Later(timespec from, int milliseconds) {
  long long nanoseconds = from.tv_nsec + milliseconds * 1000000LL;
  from.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
  from.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
  return from;
}

bool Before(const timespec &a, const timespec &b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A waiter that keeps the time and leaves the wait, by entering or by
// cancellation, hands the watch to another waiter; then the lock goes.
struct Waiter {
  bool watching = false;
};

void EndWait(void *waiter) {
  if (static_cast<Waiter *>(waiter)->watching) {
    g_watched = false;
    pthread_cond_signal(&g_gateFreed);
  }
  pthread_mutex_unlock(&g_gateLock);
}

}  // namespace

void EnterWorkGate() {
  Waiter waiter;
  pthread_mutex_lock(&g_gateLock);
  pthread_cleanup_push(EndWait, &waiter);
  while (!g_stalled && g_inside >= Capacity()) {
    if (!g_watched) g_watched = waiter.watching = true;
    if (!waiter.watching) {
      pthread_cond_wait(&g_gateFreed, &g_gateLock);
      continue;
    }
    timespec deadline = Later(g_lastPassage, kStallMilliseconds);
    if (!Before(Now(), deadline)) {
      g_stalled = true;
      pthread_cond_broadcast(&g_gateFreed);
      break;
    }
    pthread_cond_timedwait(&g_gateFreed, &g_gateLock, &deadline);
  }
  ++g_inside;
  g_lastPassage = Now();
  pthread_cleanup_pop(1);
}

void LeaveWorkGate() {
  pthread_mutex_lock(&g_gateLock);
  if (--g_inside == 0) g_stalled = false;
  g_lastPassage = Now();
  pthread_cond_signal(&g_gateFreed);
  pthread_mutex_unlock(&g_gateLock);
}

// A wider gate wakes as many waiters as it has new room for, one signal
// each: a broadcast would wake every waiting thread of the batch (up to a
// thousand) to find the gate full again and sleep.
void SetBatchLaunching(bool launching) {
  pthread_mutex_lock(&g_gateLock);
  g_launching = launching;
  for (int room = Capacity() - g_inside; room > 0; --room) pthread_cond_signal(&g_gateFreed);
  pthread_mutex_unlock(&g_gateLock);
}

int WorkGateCapacity() {
  pthread_mutex_lock(&g_gateLock);
  int capacity = Capacity();
  pthread_mutex_unlock(&g_gateLock);
  return capacity;
}

int RunsInsideWorkGate() {
  pthread_mutex_lock(&g_gateLock);
  int inside = g_inside;
  pthread_mutex_unlock(&g_gateLock);
  return inside;
}

}  // namespace ge::exec
