#include "work_gate.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <thread>

namespace ge::exec {

namespace {

pthread_mutex_t g_gateLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_gateFreed = PTHREAD_COND_INITIALIZER;
int g_inside = 0;          // guarded by g_gateLock
bool g_stalled = false;    // open for every waiter until the gate empties
bool g_watched = false;    // one waiter keeps the time; the others sleep untimed
timespec g_lastPassage{};  // when a run last entered or left
// When the host last launched a batch run (CLOCK_REALTIME nanoseconds, the
// clock of the gate's timed waits); written by the host without the lock.
std::atomic<long long> g_lastLaunch{0};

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

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

long long Nanoseconds(const timespec &t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

constexpr long long kLaunchWindowNanoseconds = kLaunchWindowMicroseconds * 1000LL;

// Whether the host launched a batch run less than the launch window ago.
bool Launching(const timespec &now) {
  return Nanoseconds(now) - g_lastLaunch.load(std::memory_order_relaxed) < kLaunchWindowNanoseconds;
}

// When the launch window ends (if no launch follows).
timespec LaunchWindowEnd() {
  long long end = g_lastLaunch.load(std::memory_order_relaxed) + kLaunchWindowNanoseconds;
  timespec t{};
  t.tv_sec = static_cast<time_t>(end / 1000000000LL);
  t.tv_nsec = static_cast<long>(end % 1000000000LL);
  return t;
}

int Capacity(const timespec &now) {
  if (Launching(now)) return Processors() > 1 ? Processors() - 1 : 1;
  return Processors() * kRunsPerProcessor;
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
  for (timespec now = Now(); !g_stalled && g_inside >= Capacity(now); now = Now()) {
    if (!g_watched) g_watched = waiter.watching = true;
    if (!waiter.watching) {
      pthread_cond_wait(&g_gateFreed, &g_gateLock);
      continue;
    }
    timespec deadline = Later(g_lastPassage, kStallMilliseconds);
    if (!Before(now, deadline)) {
      g_stalled = true;
      pthread_cond_broadcast(&g_gateFreed);
      break;
    }
    // A gate narrowed for a launch widens when the launch window ends, with
    // no run leaving: the waiter keeping the time wakes then too.
    if (Launching(now) && Before(LaunchWindowEnd(), deadline)) deadline = LaunchWindowEnd();
    pthread_cond_timedwait(&g_gateFreed, &g_gateLock, &deadline);
  }
  ++g_inside;
  g_lastPassage = Now();
  // Room left (the gate has widened): the next waiter is woken to take it,
  // and it wakes the next, so a wider gate fills without a broadcast to
  // every waiting thread of the batch.
  if (g_inside < Capacity(g_lastPassage)) pthread_cond_signal(&g_gateFreed);
  pthread_cleanup_pop(1);
}

void LeaveWorkGate() {
  pthread_mutex_lock(&g_gateLock);
  if (--g_inside == 0) g_stalled = false;
  g_lastPassage = Now();
  pthread_cond_signal(&g_gateFreed);
  pthread_mutex_unlock(&g_gateLock);
}

void NoteBatchLaunch() { g_lastLaunch.store(Nanoseconds(Now()), std::memory_order_relaxed); }

int WorkGateCapacity() { return Capacity(Now()); }

int RunsInsideWorkGate() {
  pthread_mutex_lock(&g_gateLock);
  int inside = g_inside;
  pthread_mutex_unlock(&g_gateLock);
  return inside;
}

}  // namespace ge::exec
