// Closing working runs of the real engine, which stops them itself: on every
// target a run ends whatever it is doing, and ends as a cancelled thread
// would (nothing reported from the thread, nothing handed back); the input
// hooks of a stopped run return at once and leave the pending key; with an
// engine that lacks the stop, closing cancels the thread as before.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine_loader.h"
#include "engine_seam.h"
#include "exec_state.h"
#include "input_hooks.h"
#include "run_stop.h"
#include "support/bridge_test.h"
#include "support/platform_recorder.h"
#include "vantrel_ge.h"

namespace {

using vt::TakeErrorText;
using vt::TakeOutput;

class CooperativeStopTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
    ASSERT_EQ(ge_WorkThread(2, 0, 0), 0);  // keyw waits without limit
  }

  static int Run(std::string code) { return ge_Exec(code.data(), 0, 0, 1); }

  static void WaitUntilStarted() {
    double started = 0;
    while (ge_MatGet("started", &started) != 0 || started != 1) std::this_thread::yield();
  }

  // Starts `program` in batch slot 1, closes it once it set `started` and
  // waits until its thread has ended.
  static void CloseOnceStarted(const std::string &program) {
    double zero = 0;
    ASSERT_EQ(ge_MatPut("started", 1, 1, &zero), 0);
    char empty[1] = "";
    ASSERT_EQ(ge_ThreadSet(1, empty, 0), 0);
    ASSERT_EQ(Run(program), 0);
    WaitUntilStarted();
    EXPECT_EQ(ge_ThreadClose(1), 0) << TakeErrorText();
    vt::WaitUntilGone(1);
    EXPECT_EQ(ge_ThreadSet(2, empty, 0), 0);
  }
};

// Before the stop, a program that never polled could not be stopped on
// Windows (the engine's thread library never saw the request), and one
// waiting in keyw without a time-out waited on.
TEST_F(CooperativeStopTest, ClosingEndsARunWhateverItDoes) {
  const char *programs[] = {
      "started = 1; n = 0; do while 1; n = n + 1; endo;",
      "started = 1; do until key; endo;",
      "started = 1; k = keyw;",
      "started = 1; do while 1; print \"line\"; endo;",
      "proc spin(); local x; x = ones(50, 50); started = 1; do while 1; endo; endp; spin();",
  };
  for (int type : {1, 0}) {  // deferred, and asynchronous
    ge_ThreadType(type);
    for (const char *program : programs) {
      SCOPED_TRACE(program);
      CloseOnceStarted(program);
      EXPECT_EQ(TakeOutput(), "") << "a closed run hands back nothing";
      EXPECT_EQ(TakeErrorText(), "") << "a closed run reports nothing";
    }
  }
  EXPECT_EQ(Run("print 3;"), 0) << "the engine stays usable";
  EXPECT_EQ(TakeOutput(), "      3.00000000\r\n");
}

TEST_F(CooperativeStopTest, ASynchronousRunClosedWhileItsHostWaitsIsReportedOnlyAsCancelled) {
  double zero = 0;
  ASSERT_EQ(ge_MatPut("started", 1, 1, &zero), 0);
  std::atomic<int> status{-1};
  std::string error;
  std::thread host([&] {
    status = Run("started = 1; do while 1; endo;");
    error = TakeErrorText();
  });
  WaitUntilStarted();
  EXPECT_EQ(ge_ThreadClose(0), 0);
  host.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(error, vt::OwnError("ge_Exec", "The run was cancelled by ge_ThreadClose"));
  EXPECT_EQ(Run("print 4;"), 0);
  EXPECT_EQ(TakeOutput(), "      4.00000000\r\n");
}

TEST_F(CooperativeStopTest, TheHooksOfAStoppedRunReturnAtOnceAndLeaveThePendingKey) {
  vt::PlatformRecorder platform;  // counts sleeps
  ASSERT_EQ(ge_SetInputTimeout(0), 0);
  ASSERT_EQ(ge_SetInputChar('k'), 0);
  int polled = -1, waited = -1;
  std::thread thread([&] {
    ge::exec::ThreadRun run;
    ge::exec::WatchForStop(run);
    EXPECT_TRUE(ge::exec::RequestStop(run)) << "the engine honours the request";
    polled = ge_HookInputChar();
    waited = keyw();
    ge::engine::MTENGRT_WatchStop(nullptr);
  });
  thread.join();
  EXPECT_EQ(polled, 0);
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(platform.sleeps, 0);
  EXPECT_EQ(ge_HookInputChar(), 'k') << "the key waits for another run";
}

TEST_F(CooperativeStopTest, WithAnEngineWithoutTheStopAPollingRunIsCancelledAsBefore) {
  ge::engine::g_api.MTENGRT_WatchStop = ge::engine::MissingEngine().MTENGRT_WatchStop;
  CloseOnceStarted("proc spin(); started = 1; do until key; endo; endp; spin();");
  EXPECT_EQ(TakeErrorText(), "");
  ge::engine::g_api.MTENGRT_WatchStop = ge::engine::EngineOnFirstUse().MTENGRT_WatchStop;
  EXPECT_EQ(Run("print 5;"), 0);
  EXPECT_EQ(TakeOutput(), "      5.00000000\r\n");
}

}  // namespace
