// Host threads that act on the same threads at once: every join or detach is
// claimed by one caller, and a run closed under a waiting ge_Exec is
// reported.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "exec/exec_fixture.h"

namespace {

using vt::TakeErrorText;

class ThreadClaimTest : public vt::ExecTest {
 protected:
  // Back to no run at all, whatever the rounds left: close every thread,
  // then a synchronous run takes the count back to -1.
  void Settle() {
    ge_ThreadCloseall();
    ASSERT_EQ(Run("print settled"), 0) << TakeErrorText();
    TakeOutput();
    TakeErrorText();
    ASSERT_EQ(Mode(), 0);
    ASSERT_EQ(Count(), -1);
  }
};

TEST_F(ThreadClaimTest, TwoHostThreadsClosingOneBatchJoinEachThreadOnce) {
  char none[] = "";
  constexpr int kThreads = 6;
  for (int round = 0; round < 30; ++round) {
    ASSERT_EQ(ge_ThreadSet(1, none, 0), 0) << TakeErrorText();
    for (int k = 0; k < kThreads; ++k) ASSERT_EQ(Run("print x"), 0);
    std::thread other([round] {
      for (int slot = 1; slot <= kThreads; ++slot) {
        if (round % 2 == 0) {
          ge_ThreadClose(slot);
        } else {
          ge_ThreadDetach(slot);
        }
      }
    });
    // Collects whatever the other thread leaves; a slot it took midway
    // stops this collection, and the next one goes on with the rest.
    for (int attempt = 0; attempt < kThreads + 1 && ge_ThreadSet(2, none, 0) != 0; ++attempt) {
    }
    other.join();
    Settle();
  }
}

TEST_F(ThreadClaimTest, CloseallRacingACollectionJoinsEachThreadOnce) {
  char none[] = "";
  for (int round = 0; round < 30; ++round) {
    ASSERT_EQ(ge_ThreadSet(1, none, 0), 0) << TakeErrorText();
    for (int k = 0; k < 6; ++k) ASSERT_EQ(Run("print x"), 0);
    std::thread other([] { ge_ThreadCloseall(); });
    ge_ThreadSet(2, none, 0);
    other.join();
    Settle();
  }
}

TEST_F(ThreadClaimTest, AThreadTakenByAnotherCallerIsNoLongerThere) {
  char none[] = "";
  ASSERT_EQ(ge_ThreadSet(1, none, 0), 0);
  ASSERT_EQ(Run("print x"), 0);
  WaitUntilFinished(1);
  ASSERT_EQ(ge_ThreadClose(1), 0);
  EXPECT_EQ(ge_ThreadClose(1), 1) << "joined already";
  EXPECT_NE(TakeErrorText(), "");
  EXPECT_EQ(ge_ThreadDetach(1), 1);
  TakeErrorText();
  Settle();
}

TEST_F(ThreadClaimTest, ARunClosedWhileItsHostWaitsIsReportedAsCancelled) {
  std::atomic<int> status{-1};
  std::string error;
  std::thread host([&] {
    status = Run("poll");
    error = TakeErrorText();
  });
  WaitUntilPolling();
  int closed = ge_ThreadClose(0);
  std::string closeError = TakeErrorText();
  if (closed != 0) ge_WorkThread(1, 'k', 0);  // do not leave the run waiting
  EXPECT_EQ(closed, 0) << closeError;
  host.join();
  EXPECT_EQ(status, 1);
  EXPECT_NE(error.find("The run was cancelled by ge_ThreadClose"), std::string::npos) << error;
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Count(), -1);
  EXPECT_EQ(Run("print next"), 0) << "the next run runs";
  EXPECT_EQ(TakeOutput(), "next");
}

}  // namespace
