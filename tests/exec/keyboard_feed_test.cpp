// The keyboard feed, as running programs see it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "exec/exec_fixture.h"
#include "input_hooks.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Sends keys and time-outs through ge_WorkThread, where 1 passes a key and 2 sets the time-out,
// and checks that the hooks and the programs waiting in them receive both.
class KeyboardFeedTest : public vt::ExecTest {};

TEST_F(KeyboardFeedTest, FeedsTheNextPollAndSetsTheTimeOut) {
  EXPECT_EQ(ge_WorkThread(1, 65, 0), 0);
  EXPECT_EQ(ge_HookInputChar(), 65);
  EXPECT_EQ(ge_WorkThread(2, 1, 0), 0);
  EXPECT_EQ(keyw(), 0) << "a time-out of 1 ends after the first poll";
  EXPECT_EQ(TakeErrorText(), OwnError("keyw", "Time out period expired"));
  // An unknown request still returns 0; only the error text tells of it.
  EXPECT_EQ(ge_WorkThread(3, 5, 0), 0);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_WorkThread", "Program Error"));
}

TEST_F(KeyboardFeedTest, AKeyReachesAProgramWaitingInTheBlockingHook) {
  ASSERT_EQ(ge_WorkThread(2, 0, 0), 0);  // wait without limit
  std::atomic<int> status{-1};
  std::thread host([&] { status = Run("wait"); });
  // Slot 0's thread is the run's until the feed takes the slot.
  while (vt::state::SlotRunning(0) != 1) std::this_thread::yield();
  // The program may not have reached the hook yet; a key that comes early stays pending for the
  // first poll.
  ASSERT_EQ(ge_WorkThread(1, 'q', 0), 0);
  host.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(TakeErrorText(), "");
}

TEST_F(KeyboardFeedTest, AWaitingProgramTimesOut) {
  ASSERT_EQ(ge_WorkThread(2, 100, 0), 0);
  // At 50 a poll, the third poll reaches 150 and passes 100. The program itself then ends
  // normally, so its output is kept despite the status of 1.
  EXPECT_EQ(Run("wait"), 1) << "the time-out reported during the run";
  EXPECT_EQ(TakeOutput(), "0") << "the hook gave the program no key";
  EXPECT_EQ(TakeErrorText(), OwnError("keyw", "Time out period expired"));
}

}  // namespace
