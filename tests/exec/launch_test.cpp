// What surrounds each batch thread: the pooled stacks the threads run on
// and the gate that admits batch runs to the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "exec_fixture.h"
#include "run_stacks.h"
#include "work_gate.h"

namespace vt {
namespace {

class LaunchTest : public ExecTest {
 protected:
  static int Begin() {
    char empty[1] = "";
    return ge_ThreadSet(1, empty, 0);
  }
  static int End() { return ge_ThreadSet(2, nullptr, 0); }
};

// Every way a thread is released gives its stack back exactly once: a
// synchronous run, a collection, a close of a finished thread, a detach
// request on a finished thread, and a thread detached while it works (once
// it has ended and a later collection has joined it).
TEST_F(LaunchTest, EveryReleasedThreadGivesItsStackBack) {
  if (ge::exec::FreeRunStacks() < 0) GTEST_SKIP() << "no stack pool on this platform";
  ASSERT_EQ(Run("print warm"), 0);  // the pool is mapped by the first launch
  TakeOutput();
  const int full = ge::exec::FreeRunStacks();

  ASSERT_EQ(Run("print once"), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), full) << "synchronous run";

  ASSERT_EQ(Begin(), 0);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(Run("print"), 0);
  WaitUntilFinished(1);
  ASSERT_EQ(ge_ThreadClose(1), 0);
  WaitUntilFinished(2);
  ASSERT_EQ(ge_ThreadDetach(2), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), full - 1) << "one thread left to collect";
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), full) << "close, detach and collection";

  ASSERT_EQ(Begin(), 0);
  ASSERT_EQ(Run("poll"), 0);
  WaitUntilPolling();
  ASSERT_EQ(ge_ThreadDetach(1), 0);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), full - 1) << "its thread still runs on it";
  ASSERT_EQ(ge_WorkThread(1, 'x', 0), 0);
  WaitUntilGone(1);
  ASSERT_EQ(Begin(), 0);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), full) << "joined after its end";
  TakeOutput();
}

// Arming a batch sets the guard page of every pooled stack, so that none
// of the batch's launches changes a mapping; synchronous runs alone guard
// only the few stacks they need.
TEST_F(LaunchTest, ArmingABatchGuardsEveryPooledStack) {
  if (ge::exec::FreeRunStacks() < 0) GTEST_SKIP() << "no stack pool on this platform";
  ASSERT_EQ(Run("print warm"), 0);
  TakeOutput();
  const int pooled = ge::exec::FreeRunStacks();
  EXPECT_LT(ge::exec::GuardedRunStacks(), pooled) << "a synchronous run guards a few";
  ASSERT_EQ(Begin(), 0);
  EXPECT_EQ(ge::exec::GuardedRunStacks(), pooled);
  ASSERT_EQ(Run("print"), 0);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::FreeRunStacks(), pooled);
  TakeOutput();
}

// Runs that block inside the gate (here: polling for keys nobody feeds) do
// not keep the runs behind them out for good, and runs cancelled inside it
// leave it.
TEST_F(LaunchTest, RunsBehindBlockedRunsStillGetIn) {
  const int runs = ge::exec::WorkGateCapacity() + 2;
  ASSERT_EQ(Begin(), 0);
  for (int k = 0; k < runs; ++k) ASSERT_EQ(Run("poll"), 0);
  while (ge::exec::RunsInsideWorkGate() < runs) std::this_thread::yield();
  for (int slot = 1; slot <= runs; ++slot) ASSERT_EQ(ge_ThreadClose(slot), 0);
  for (int slot = 1; slot <= runs; ++slot) WaitUntilGone(slot);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::RunsInsideWorkGate(), 0);
  TakeOutput();
}

// The waiter that keeps the time may be the one that gets in when a run
// leaves; another waiter then keeps the time, so that it too gets in while
// every run inside stays blocked.
TEST_F(LaunchTest, AWaiterStillGetsInAfterTheOneKeepingTheTimeWentIn) {
  const int capacity = ge::exec::WorkGateCapacity();
  ASSERT_EQ(Begin(), 0);
  for (int k = 0; k < capacity; ++k) ASSERT_EQ(Run("poll"), 0);
  while (ge::exec::RunsInsideWorkGate() < capacity) std::this_thread::yield();
  for (int k = 0; k < 2; ++k) ASSERT_EQ(Run("poll"), 0);
  ASSERT_EQ(ge_WorkThread(1, 'k', 0), 0);  // one run inside takes it and leaves
  while (ge::exec::RunsInsideWorkGate() < capacity + 1) std::this_thread::yield();
  for (int slot = 1; slot <= capacity + 2; ++slot) ge_ThreadClose(slot);
  for (int slot = 1; slot <= capacity + 2; ++slot) WaitUntilGone(slot);
  ge_ErrorClear();
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::RunsInsideWorkGate(), 0);
  TakeOutput();
}

// A run waits at the gate before it has set anything up (no hooks, no
// output buffers): closed there, it ends, and the count of runs inside stays
// as it was.
TEST_F(LaunchTest, ARunClosedWhileItWaitsAtTheGateEnds) {
  const int capacity = ge::exec::WorkGateCapacity();
  ASSERT_EQ(Begin(), 0);
  for (int k = 0; k < capacity; ++k) ASSERT_EQ(Run("poll"), 0);
  while (ge::exec::RunsInsideWorkGate() < capacity) std::this_thread::yield();
  ASSERT_EQ(Run("print \"waited\""), 0);
  ASSERT_EQ(ge_ThreadClose(capacity + 1), 0);
  WaitUntilGone(capacity + 1);
  EXPECT_EQ(ge::exec::RunsInsideWorkGate(), capacity);
  for (int slot = 1; slot <= capacity; ++slot) ASSERT_EQ(ge_ThreadClose(slot), 0);
  for (int slot = 1; slot <= capacity; ++slot) WaitUntilGone(slot);
  ge_ErrorClear();
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::RunsInsideWorkGate(), 0);
  TakeOutput();
}

// Right after a launch the gate keeps a processor free for the launching
// host; once the host has launched nothing for the launch window (it waits
// for its runs, collects them or does its own work) the gate has its full
// width again, also while the batch is still armed and not collected.
TEST_F(LaunchTest, TheGateNarrowsWhileTheHostLaunchesAndWidensOnceItStops) {
  using Clock = std::chrono::steady_clock;
  const auto window = std::chrono::microseconds(ge::exec::kLaunchWindowMicroseconds);
  std::this_thread::sleep_for(2 * window);  // no launch of an earlier test counts
  const int wide = ge::exec::WorkGateCapacity();
  ASSERT_EQ(Begin(), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Clock::time_point launched = Clock::now();
    ASSERT_EQ(Run("print"), 0);
    const int narrow = ge::exec::WorkGateCapacity();
    // Only a reading inside the window tells: a test thread held up for
    // longer reads the gate already widened.
    if (Clock::now() - launched < window) {
      EXPECT_GE(narrow, 1);
      EXPECT_LT(narrow, wide);
    }
    std::this_thread::sleep_for(2 * window);
    EXPECT_EQ(ge::exec::WorkGateCapacity(), wide) << "still armed, nothing launched since";
  }
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(ge::exec::RunsInsideWorkGate(), 0);
  TakeOutput();
}

}  // namespace
}  // namespace vt
