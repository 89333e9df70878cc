// Runs of real engine programs through the bridge: what they print comes
// back to the caller, procedures fill result lists, batches gather, keys
// reach waiting programs, and polling programs can be stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core_state.h"
#include "exec_state.h"
#include "support/bridge_test.h"
#include "support/process_state.h"
#include "vantrel_ge.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Runs program texts and procedure calls through ge_Exec and checks the three ways a result comes
// back: values in the workspace or in an argument list, printed text, and error text. SetUp
// creates workspace 1 and argument list 1 that the programs use. A batch opens with
// ge_ThreadSet(1, ...), launches its runs, and closes with ge_ThreadSet(2, ...) before its results
// are read. Tests that stop a run first wait until its thread is gone, then close the batch, and
// end with a plain run.
class EngineRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }

  // ge_Exec takes a writable char pointer, so the parameter is a copy that literals can
  // initialise. The last argument is 1 for program text; calls by procedure name below pass 2.
  static int Run(std::string code) { return ge_Exec(code.data(), 0, 0, 1); }

  static std::string TakeOutput() { return vt::TakeOutput(); }
};

TEST_F(EngineRunTest, ASynchronousRunReturnsExactlyWhatItPrinted) {
  EXPECT_EQ(Run("x = 2; print \"x is\";; print x;\r\nprint \"done\";"), 0);
  // The double semicolon leaves the line open, so the number follows "x is" directly, padded on
  // the left to 16 characters.
  EXPECT_EQ(TakeOutput(), "x is      2.00000000\r\ndone\r\n");
  double x = 0;
  ASSERT_EQ(ge_MatGet("x", &x), 0);
  EXPECT_EQ(x, 2);
}

TEST_F(EngineRunTest, AFailedRunHandsBackNothingAndSaysWhy) {
  EXPECT_EQ(Run("print \"lost\"; y = nosuch + 1;"), 1);
  // "lost" was printed before the undefined symbol stopped the program, so a failure also drops
  // output already produced.
  EXPECT_EQ(TakeOutput(), "");
  std::string report = TakeErrorText();
  EXPECT_NE(report.find("called by ge_Exec: EvalStr: Execute:"), std::string::npos) << report;
  EXPECT_NE(report.find("nosuch"), std::string::npos) << report;
  EXPECT_NE(report.find(OwnError("ge_Exec", "Error in ge_Exec")), std::string::npos) << report;
  EXPECT_EQ(Run("print 1;"), 0) << "the workspace stays usable";
}

TEST_F(EngineRunTest, AProcedureCallFillsTheResultListForGets) {
  ASSERT_EQ(Run("proc (2) = split(a); retp(a * 2, \"twice\"); endp;"), 0);
  const double a[2] = {1.5, 2.5};
  ASSERT_EQ(ge_MatPutArg(1, 0, 1, 2, a), 0);
  std::string name = "split";
  ASSERT_EQ(ge_Exec(name.data(), 1, 2, 2), 0);
  double back[2] = {};
  char text[8] = {};
  // Both gets pass 0, 0: the matrix get yields 1.5 * 2 = 3 and 2.5 * 2 = 5, the string get yields
  // the second returned value.
  EXPECT_EQ(ge_MatGetArg(0, 0, back), 0);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[1], 5);
  EXPECT_EQ(ge_StrGetArg(0, 0, text), 0);
  EXPECT_STREQ(text, "twice");
}

TEST_F(EngineRunTest, ABatchOfThreeCallsGathersTheirRowsInLaunchOrder) {
  ASSERT_EQ(Run("proc (1) = row(k); print \"k=\" k; retp(k * ones(1, 3)); endp;"), 0);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(ge_CreateArgList(k), 0);
    const double value = k;
    ASSERT_EQ(ge_MatPutArg(k, 0, 1, 1, &value), 0);
  }
  std::string result = "rows";
  // The name given here receives the gathered matrix. Each call returns a 1 by 3 row of its own k,
  // so three calls stack to 3 by 3.
  ASSERT_EQ(ge_ThreadSet(1, result.data(), 1), 0);
  std::string name = "row";
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(ge_Exec(name.data(), k, k, 2), 0);
  char empty[1] = "";
  ASSERT_EQ(ge_ThreadSet(2, empty, 0), 0);

  std::vector<double> rows(9);
  int r = 0, c = 0;
  // ge_MatGet is given no buffer size, so the assertions on r and c must pass before it writes
  // into the nine elements.
  ASSERT_EQ(ge_MatSize("rows", &r, &c), 0);
  ASSERT_EQ(r, 3);
  ASSERT_EQ(c, 3);
  ASSERT_EQ(ge_MatGet("rows", rows.data()), 0);
  EXPECT_EQ(rows, (std::vector<double>{1, 1, 1, 2, 2, 2, 3, 3, 3}));
  std::string expected;
  for (int k = 1; k <= 3; ++k) {
    // Of the two line ends after the number, the first ends the printed line and the second
    // belongs to the closing frame.
    expected += "\r\nOutput from Thread # " + std::to_string(k) +
                "\r\nk=      " + std::to_string(k) + ".00000000\r\n\r\nEnd of Thread Output\r\n";
  }
  EXPECT_EQ(TakeOutput(), expected);
}

TEST_F(EngineRunTest, AKeyFedFromAnotherThreadReachesAWaitingProgram) {
  ASSERT_EQ(ge_WorkThread(2, 0, 0), 0);  // wait without limit
  std::atomic<int> status{-1};
  std::string output;
  std::thread host([&] {
    status = Run("k = keyw; print k;");
    output = TakeOutput();
  });
  while (vt::state::ExecMode() != ge::exec::kSynchronous) std::this_thread::yield();
  // The key goes in only once the mode shows the synchronous run under way.
  ASSERT_EQ(ge_WorkThread(1, 65, 0), 0);
  host.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "     65.00000000\r\n");
}

TEST_F(EngineRunTest, AWaitingProgramTimesOutWithAReport) {
  ASSERT_EQ(ge_WorkThread(2, 100, 0), 0);
  // On a time-out keyw returns 0 and the program carries on to its print. The run still counts as
  // failed, yet its output is kept.
  EXPECT_EQ(Run("k = keyw; print k;"), 1);
  EXPECT_EQ(TakeOutput(), "      0.00000000\r\n");
  EXPECT_EQ(TakeErrorText(), OwnError("keyw", "Time out period expired"));
}

TEST_F(EngineRunTest, ClosingAProgramThatPollsForAKeyStopsItAtItsNextPoll) {
  std::string empty = "";
  ASSERT_EQ(ge_ThreadSet(1, empty.data(), 0), 0);
  ASSERT_EQ(Run("n = 0; do until key; n = n + 1; endo;"), 0);
  int exists = 0, detached = 0, finished = 1;
  // The comma operator refreshes finished on every pass; the loop ends when the thread is reported
  // as unfinished, so the close meets a live run.
  while (ge_ThreadInfo(1, &exists, &detached, &finished), finished == 1) {
    std::this_thread::yield();
  }
  EXPECT_EQ(ge_ThreadClose(1), 0);
  vt::WaitUntilGone(1);
  EXPECT_EQ(ge_ThreadSet(2, empty.data(), 0), 0);
  EXPECT_EQ(Run("print 1;"), 0) << "the engine stays usable after the cancellation";
  EXPECT_EQ(TakeOutput(), "      1.00000000\r\n");
}

// On every target: the engine stops the run itself at its loop steps.
TEST_F(EngineRunTest, AProgramThatNeverPollsIsStoppedAtItsNextLoopStep) {
  std::string empty = "";
  for (int type : {1, 0}) {  // deferred, and asynchronous (carried out deferred)
    ge_ThreadType(type);
    ASSERT_EQ(ge_ThreadSet(1, empty.data(), 0), 0);
    ASSERT_EQ(Run("n = 0; do while 1; n = n + 1; endo;"), 0);
    EXPECT_EQ(ge_ThreadClose(1), 0);
    // The next pass uses slot 1 again, so the thread must be gone and the batch closed first.
    vt::WaitUntilGone(1);
    EXPECT_EQ(ge_ThreadSet(2, empty.data(), 0), 0);
  }
  EXPECT_EQ(Run("print 2;"), 0) << "the engine stays usable";
  EXPECT_EQ(TakeOutput(), "      2.00000000\r\n");
}

}  // namespace
