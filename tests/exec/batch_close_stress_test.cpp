// A full batch of 1023 real engine runs in which the host closes every third
// thread and detaches every seventh (of the others) while they work, then
// collects the rest: repeated, for the thread sanitizer and for flakes.
// VANTREL_STRESS_REPETITIONS sets the number of rounds (default 2, 3 on
// Windows, none under the thread sanitizer); the repetition script
// (scripts/repeat-thread-tests.sh) runs it more often.
//
// The process must also end: under Wine, the exit of a process whose many
// threads had ended while they ran engine code used to hang in the engine's
// unload (engine/mtengrt/thread_text.h), more often the more rounds ran.
// The test's time limit turns such a hang into a failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "support/bridge_test.h"
#include "vantrel_ge.h"

namespace {

constexpr int kThreads = 1023;

#if defined(__SANITIZE_THREAD__)
// Runs only when asked for (the repetition script): a round takes minutes
// under the thread sanitizer.
constexpr int kDefaultRepetitions = 0;
#elif defined(_WIN32)
// A round takes about two seconds under Wine.
constexpr int kDefaultRepetitions = 3;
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
