// The batch of vantrel, called in the process: every call's row and every
// failed call's line, run after run.
#include "batch.h"

#include <gtest/gtest.h>

#include <string>

#include "vantrel_ge.h"

namespace {

class CliBatch : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    char code[] =
        "proc (1) = f(k); if k % 2; retp(ones(2,2)*k); endif; retp(k~k); endp;"
        "proc (1) = g(k); if k == 2; retp(nosuch(k)); endif; retp(k); endp;";
    ASSERT_EQ(ge_Exec(code, 0, 0, 1), 0);
  }
};

// Calls of differing result sizes once ended the host with status 1 and
// nothing on standard error: a report made while later calls still started
// was emptied by them before it was printed. Every run must say the same.
TEST_F(CliBatch, CallsWithDifferingResultSizesAreReportedTheSameWayEveryRun) {
  for (int run = 0; run < 200; ++run) {
    cli::BatchOutcome outcome = cli::CallBatch("f", 8, false);
    ASSERT_EQ(outcome.startFailure, "") << "run " << run;
    ASSERT_TRUE(outcome.collected) << "run " << run;
    ASSERT_EQ(outcome.csv, "1,1,1,1\n,,,\n3,3,3,3\n,,,\n5,5,5,5\n,,,\n7,7,7,7\n,,,\n")
        << "run " << run;
    ASSERT_EQ(outcome.failures.size(), 4u) << "run " << run;
    for (int k = 2, i = 0; k <= 8; k += 2, ++i) {
      ASSERT_EQ(outcome.failures[i], "call " + std::to_string(k) +
                                         " failed: its first result has 2 values where call 1's "
                                         "has 4")
          << "run " << run;
    }
  }
}

TEST_F(CliBatch, AFailedCallIsNamedAndTheOthersAreCollectedAfterIt) {
  for (int run = 0; run < 20; ++run) {
    cli::BatchOutcome outcome = cli::CallBatch("g", 5, false);
    ASSERT_TRUE(outcome.collected);
    ASSERT_EQ(outcome.csv, "1\n\n3\n4\n5\n") << "run " << run;
    ASSERT_EQ(outcome.failures, std::vector<std::string>{"call 2 failed"}) << "run " << run;
  }
}

}  // namespace
