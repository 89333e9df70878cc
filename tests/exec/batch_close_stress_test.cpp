// A full batch of 1023 real engine runs in which the host closes every third
// thread and detaches every seventh (of the others) while they work, then
// collects the rest: repeated, for the thread sanitizer and for flakes.
// VANTREL_STRESS_REPETITIONS sets the number of rounds (default 2, none
// under the thread sanitizer and on Windows); the repetition script
// (scripts/repeat-thread-tests.sh) runs it more often.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "support/bridge_test.h"
#include "vantrel_ge.h"

namespace {

constexpr int kThreads = 1023;

#if defined(__SANITIZE_THREAD__) || defined(_WIN32)
// Runs only when asked for (the repetition script): a round takes minutes
// under the thread sanitizer, and under Wine the process sometimes hangs at
// its exit after the test has passed (about one run in seven, not yet
// explained), which must not stall the test run.
constexpr int kDefaultRepetitions = 0;
#else
constexpr int kDefaultRepetitions = 2;
#endif

int Repetitions() {
  const char *text = getenv("VANTREL_STRESS_REPETITIONS");
  int repetitions = text != nullptr ? atoi(text) : 0;
  return repetitions > 0 ? repetitions : kDefaultRepetitions;
}

enum class Fate { kClosed, kDetached, kCollected };

Fate FateOf(int slot) {
  if (slot % 3 == 0) return Fate::kClosed;
  if (slot % 7 == 0) return Fate::kDetached;
  return Fate::kCollected;
}

void Act(int slot) {
  switch (FateOf(slot)) {
    case Fate::kClosed:
      EXPECT_EQ(ge_ThreadClose(slot), 0) << slot;
      break;
    case Fate::kDetached:
      EXPECT_EQ(ge_ThreadDetach(slot), 0) << slot;
      break;
    case Fate::kCollected:
      break;
  }
}

class BatchCloseStress : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }
};

TEST_F(BatchCloseStress, ClosingAndDetachingInAFullBatchLeavesTheRestCollected) {
  // Long enough that closes meet working threads, short enough for CI.
  std::string program = "n = 0; do while n < 3000; n = n + 1; endo; print \"done\";";
  const int rounds = Repetitions();
  if (rounds == 0) GTEST_SKIP() << "set VANTREL_STRESS_REPETITIONS to run it here";
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    char empty[1] = "";
    ASSERT_EQ(ge_ThreadSet(1, empty, 0), 0);
    for (int slot = 1; slot <= kThreads; ++slot) {
      ASSERT_EQ(ge_Exec(program.data(), 0, 0, 1), 0) << vt::TakeErrorText();
      // Act on earlier threads while later ones start.
      if (slot > 5) Act(slot - 5);
    }
    for (int slot = kThreads - 4; slot <= kThreads; ++slot) Act(slot);
    ASSERT_EQ(ge_ThreadSet(2, empty, 0), 0) << vt::TakeErrorText();
    EXPECT_EQ(vt::TakeErrorText(), "") << "closes, detaches and the collection report nothing";

    // Every collected thread handed back its output; no other did.
    std::string output = vt::TakeOutput();
    int collected = 0;
    for (size_t at = output.find("done"); at != std::string::npos;
         at = output.find("done", at + 1)) {
      ++collected;
    }
    int expected = 0;
    for (int slot = 1; slot <= kThreads; ++slot) expected += FateOf(slot) == Fate::kCollected;
    EXPECT_EQ(collected, expected);
    for (int slot = 1; slot <= kThreads; ++slot) {
      if (FateOf(slot) != Fate::kCollected) vt::WaitUntilGone(slot);
    }
  }
  std::string last = "print 6;";
  EXPECT_EQ(ge_Exec(last.data(), 0, 0, 1), 0);
  EXPECT_EQ(vt::TakeOutput(), "      6.00000000\r\n");
}

}  // namespace
