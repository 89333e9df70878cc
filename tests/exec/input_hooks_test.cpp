// The engine's input hooks: the pending character, the poll, the time-out
// and where cancellation may act.
#include "input_hooks.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "core_state.h"
#include "support/bridge_test.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"

namespace {

// Tests the polling hook ge_HookInputChar and the blocking hook keyw, which take their key from
// the same pending character. The fixture's recorder counts sleeps instead of sleeping, so
// time-outs are checked by the number of polls and without delay. The cancellation tests run the
// hooks in pthreads instead: a request must end a thread at the polling hook, but has to wait
// until keyw has returned its key.
class InputHookTest : public testing::Test {
 protected:
  void SetUp() override { ge_ErrorMode(0); }
  vt::PlatformRecorder platform;  // sleeps are counted, not slept
};

TEST_F(InputHookTest, PollingHookReturnsNothingWithoutWaiting) {
  EXPECT_EQ(ge_HookInputChar(), 0);
  EXPECT_EQ(platform.yields, 1);
  EXPECT_EQ(platform.sleeps, 0);
}

TEST_F(InputHookTest, AKeyFedBeforehandIsTakenByTheFirstPollOfEitherHook) {
  ge_SetInputChar('a');
  EXPECT_EQ(ge_HookInputChar(), 'a');
  EXPECT_EQ(ge_HookInputChar(), 0) << "taken once";
  ge_SetInputChar('b');
  EXPECT_EQ(keyw(), 'b');
  EXPECT_EQ(platform.sleeps, 0);
  EXPECT_EQ(vt::TakeErrorText(), "");
}

// There is room for one key, not a queue, and 0 stands for no key, so storing 0 empties the place.
TEST_F(InputHookTest, ALaterKeyReplacesOneNotYetTakenAndZeroClearsIt) {
  ge_SetInputChar('1');
  ge_SetInputChar('2');
  EXPECT_EQ(ge_HookInputChar(), '2');
  ge_SetInputChar('3');
  ge_SetInputChar(0);
  EXPECT_EQ(ge_HookInputChar(), 0);
}

TEST_F(InputHookTest, BlockingHookTimesOutAtThePollThatPassesTheTimeOut) {
  // Each poll counts 50: after 200 polls the total is 10000, which does not yet pass a limit of
  // 10000; the 201st makes it 10050.
  EXPECT_EQ(keyw(), 0);
  EXPECT_EQ(platform.sleeps, 201) << "200 polls count 10000, the 201st passes it";
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("keyw", "Time out period expired"));
  EXPECT_EQ(vt::state::LastStatus(), 1);
}

TEST_F(InputHookTest, ATimeOutOfOneEndsAfterTheFirstPoll) {
  ge_SetInputTimeout(1);
  EXPECT_EQ(keyw(), 0);
  EXPECT_EQ(platform.sleeps, 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("keyw", "Time out period expired"));
}

TEST_F(InputHookTest, AKeyPendingAtTheLastPollIsReturnedWithoutATimeOut) {
  // With a limit of 1 the first poll is also the last, so this shows that the key is looked at
  // before the time-out.
  ge_SetInputTimeout(1);
  ge_SetInputChar('k');
  EXPECT_EQ(keyw(), 'k');
  EXPECT_EQ(vt::TakeErrorText(), "");
}

TEST_F(InputHookTest, WithoutATimeOutTheBlockingHookWaitsForTheKey) {
  for (int timeout : {0, -5}) {
    ge_SetInputTimeout(timeout);
    std::thread feeder([this] {
      while (platform.sleeps < 500) std::this_thread::yield();  // past any default time-out
      ge_SetInputChar('z');
    });
    EXPECT_EQ(keyw(), 'z');
    feeder.join();
    EXPECT_GE(platform.sleeps, 500);
    EXPECT_EQ(vt::TakeErrorText(), "");
    // Without this reset the second round's feeder would find 500 reached already and feed its key
    // at once.
    platform.sleeps = 0;
  }
}

TEST_F(InputHookTest, ATimeOutSetDuringAWaitAppliesFromTheNextPoll) {
  // The wait starts without a limit, so it would not end if keyw read the limit just once on
  // entry.
  ge_SetInputTimeout(0);
  std::thread setter([this] {
    while (platform.sleeps < 10) std::this_thread::yield();
    ge_SetInputTimeout(100);
  });
  EXPECT_EQ(keyw(), 0);
  setter.join();
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("keyw", "Time out period expired"));
}

// Thread bodies for the cancellation tests, on real sleeps.
void *PollUntilCancelled(void *polls) {
  auto *count = static_cast<std::atomic<int> *>(polls);
  for (;;) {
    ge_HookInputChar();
    ++*count;
  }
  return nullptr;
}

// Only stage is watched while the thread runs; key can be a plain int because it is read after the
// join.
struct BlockingRun {
  std::atomic<int> stage{0};  // 1: in keyw, 2: keyw returned
  int key = 0;
};

void *WaitThenPoll(void *data) {
  auto *run = static_cast<BlockingRun *>(data);
  run->stage = 1;
  run->key = keyw();
  run->stage = 2;
  for (;;) ge_HookInputChar();  // the next cancellation point
  return nullptr;
}

TEST(InputHookCancellation, APollingHookIsACancellationPoint) {
  std::atomic<int> polls{0};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, PollUntilCancelled, &polls), 0);
  while (polls < 3) std::this_thread::yield();
  ASSERT_EQ(pthread_cancel(thread), 0);
  void *result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, PTHREAD_CANCELED);
}

TEST(InputHookCancellation, TheBlockingHooksSleepsAreNoCancellationPoints) {
  vt::PlatformRecorder platform;
  platform.realSleeps = true;
  ge_SetInputTimeout(0);
  BlockingRun run;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, nullptr, WaitThenPoll, &run), 0);
  while (platform.sleeps < 2) std::this_thread::yield();  // waiting in keyw
  ASSERT_EQ(pthread_cancel(thread), 0);
  // The request stays pending during keyw. Had a sleep acted on it, the count would stop and the
  // loop below would not end.
  int sleepsAtCancel = platform.sleeps;
  while (platform.sleeps < sleepsAtCancel + 3) std::this_thread::yield();
  EXPECT_EQ(run.stage, 1) << "still waiting three polls after the request";

  ge_SetInputChar('q');
  void *result = nullptr;
  ASSERT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, PTHREAD_CANCELED);
  EXPECT_EQ(run.stage, 2);
  EXPECT_EQ(run.key, 'q');
}

}  // namespace
