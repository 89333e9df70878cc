// Threaded batches and the control of single threads.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "exec/exec_fixture.h"
#include "gauss_api.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Drives threaded batches from arming to collection and checks what the host can read at each
// stage. Begin arms a batch with a result name and an argument index, Call, Run or ge_Exec then
// launch threads into slots counted from 1, and End collects them, gathering the chosen argument
// into a global matrix and framing printed output by thread. The tests share the process-wide mode
// and thread count, where a count of -1 means that nothing is armed. A new batch is refused until
// the count is back at -1, so a test that arms twice must first end the earlier batch or reset the
// count.
class BatchTest : public vt::ExecTest {
 protected:
  // ge_ThreadSet takes a writable char pointer, so the name is copied first. Building a
  // std::string from null is undefined, which is why the tests of a null name call ge_ThreadSet
  // directly.
  static int Begin(const char *name, int argIndex) {
    std::string text = name;
    return ge_ThreadSet(1, text.data(), argIndex);
  }
  static int End() {
    char empty[1] = "";
    return ge_ThreadSet(2, empty, 0);
  }
  // Argument list `list` holds the scalar `value` as its input.
  static void InputList(int list, double value) {
    ASSERT_EQ(ge_CreateArgList(list), 0);
    ASSERT_EQ(ge_MatPutArg(list, 0, 1, 1, &value), 0);
  }
  // Asks for the size first, because the buffer for ge_MatGet must already hold rows times cols
  // numbers. A failed size query gives an empty vector. The dimensions come back through the
  // pointers, so callers must run this before they check them.
  static std::vector<double> Global(const char *name, int *rows, int *cols) {
    if (ge_MatSize(name, rows, cols) != 0) return {};
    std::vector<double> values(static_cast<size_t>(*rows * *cols));
    ge_MatGet(name, values.data());
    return values;
  }
};

TEST_F(BatchTest, GathersOneRowPerThreadInLaunchOrderAndFramesTheOutput) {
  for (int list = 1; list <= 3; ++list) InputList(list, list * 10);
  ASSERT_EQ(Begin("rows", 1), 0);
  EXPECT_EQ(Mode(), 1);
  for (int list = 1; list <= 3; ++list) {
    ASSERT_EQ(Call("row", list, list + 10), 0) << "returns at once";
  }
  std::string print = "print a;print b";
  // Result list 11 still belongs to the first launch, so the fourth row repeats 10 10 10. This is
  // also the one program here that prints, and the expected output has a frame for thread 4 alone:
  // silent threads get none.
  ASSERT_EQ(ge_Exec(print.data(), 1, 11, 1), 0);  // a fourth thread, reading list 11 again
  EXPECT_EQ(Count(), 4);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Count(), -1);

  int rows = 0, cols = 0;
  std::vector<double> values = Global("rows", &rows, &cols);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(values, (std::vector<double>{10, 10, 10, 20, 20, 20, 30, 30, 30, 10, 10, 10}));
  EXPECT_EQ(TakeOutput(), "\r\nOutput from Thread # 4\r\nab\r\nEnd of Thread Output\r\n");
}

TEST_F(BatchTest, ARowReadsItsThreadsMatrixColumnByColumn) {
  // Two threads whose argument is a 2 x 2 matrix: 1 2 / 3 4 and 5 6 / 7 8.
  for (int list = 1; list <= 2; ++list) {
    ASSERT_EQ(ge_CreateArgList(list), 0);
    // List 1 gets 1 2 3 4 and list 2 gets 5 6 7 8, stored row by row.
    const double values[4] = {list * 4.0 - 3, list * 4.0 - 2, list * 4.0 - 1, list * 4.0};
    ASSERT_EQ(ge_MatPutArg(list, 0, 2, 2, values), 0);
  }
  ASSERT_EQ(Begin("columns", 1), 0);
  ASSERT_EQ(Call("echo", 1, 1), 0);
  ASSERT_EQ(Call("echo", 2, 2), 0);
  ASSERT_EQ(End(), 0);
  int rows = 0, cols = 0;
  // Thread 1's matrix has the columns 1 3 and 2 4, so its gathered row is 1 3 2 4. Unequal
  // off-diagonal elements are what make a row-by-row reading show up as 1 2 3 4.
  EXPECT_EQ(Global("columns", &rows, &cols), (std::vector<double>{1, 3, 2, 4, 5, 7, 6, 8}));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 4);
}

TEST_F(BatchTest, WithoutAnArgumentOnlyOutputIsCollected) {
  ASSERT_EQ(Begin("unused", 0), 0);
  ASSERT_EQ(Run("print one"), 0);
  ASSERT_EQ(Run("print two"), 0);
  ASSERT_EQ(End(), 0);
  EXPECT_EQ(TakeOutput(),
            "\r\nOutput from Thread # 1\r\none\r\nEnd of Thread Output\r\n"
            "\r\nOutput from Thread # 2\r\ntwo\r\nEnd of Thread Output\r\n");
  // Starts at -1 so that the 0 checked below must come from the call: with argument index 0 the
  // name given to Begin creates no global.
  int type = -1;
  ge_GlobalExist("unused", &type);
  EXPECT_EQ(type, 0);
}

TEST_F(BatchTest, ArmingAndCollectingRefuseTheWrongState) {
  EXPECT_EQ(End(), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "cannot collect since threading not set"));
  ASSERT_EQ(Begin("first", 2), 0);
  EXPECT_EQ(Begin("second", 3), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "Threading is already active"));
  // The refused second request must leave the armed batch as it was, so the name and index are
  // still those of the first.
  EXPECT_STREQ(vt::state::BatchResultName(), "first");
  EXPECT_EQ(vt::state::BatchArgIndex(), 2);
  char name[1] = "";
  EXPECT_EQ(ge_ThreadSet(3, name, 0), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "Program Error"));
}

TEST_F(BatchTest, AGatheredMatrixNeedsAValidNameWhenTheBatchIsArmed) {
  // The cast gives the list one element type; a bare nullptr beside string literals would not let
  // the loop deduce it.
  for (const char *name : {static_cast<const char *>(nullptr), "", "2x", "a b"}) {
    EXPECT_EQ(ge_ThreadSet(1, const_cast<char *>(name), 1), 1) << (name ? name : "null");
    EXPECT_EQ(TakeErrorText(),
              OwnError("ge_ThreadSet", "Invalid symbol name for the gathered matrix"));
    EXPECT_EQ(Count(), -1) << "nothing armed";
  }
  EXPECT_EQ(ge_ThreadSet(1, nullptr, 0), 0) << "nothing to gather, no name needed";
  EXPECT_EQ(End(), 0);
}

TEST_F(BatchTest, AResultNameThatDoesNotFitIsRefused) {
  // The limit is tested from both sides: 80 characters are refused and arm nothing, 79 are
  // accepted.
  EXPECT_EQ(Begin(std::string(80, 'n').c_str(), 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "Result name too long"));
  EXPECT_EQ(Count(), -1);
  EXPECT_EQ(Begin(std::string(79, 'n').c_str(), 1), 0);
}

TEST_F(BatchTest, The1023rdLaunchSucceedsAndTheNextIsRefused) {
  ASSERT_EQ(Begin("", 0), 0);
  for (int i = 1; i <= 1023; ++i) ASSERT_EQ(Run("print"), 0) << i;
  // Each run's workspace check empties the error text; let them all pass it.
  for (int slot = 1; slot <= 1023; ++slot) WaitUntilFinished(slot);
  EXPECT_EQ(Run("print"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("Ge_Exec", "Maximum number of threads exceeded"));
  // The refused launch still moves the count, from 1023 to 1024, and collection must cope with a
  // count one past the last slot in use.
  EXPECT_EQ(Count(), 1024);
  EXPECT_EQ(vt::state::SlotRunning(1023), 1);
  EXPECT_EQ(End(), 0);
  EXPECT_EQ(Count(), -1);
}

TEST_F(BatchTest, GatheringRefusesResultsItCannotReadAndSaysWhichAndWhy) {
  ASSERT_EQ(ge_CreateArgList(7), 0);
  ASSERT_EQ(ge_StrPutArg(7, 0, "text"), 0);
  const struct {
    const char *procedure;
    int inputList;
    int resultList;
    const char *problem;
  } cases[] = {{"print", 1, 5, "its result list is shorter"},
               {"echo", 1, 1025, "its result list does not exist"},
               {"echo", 7, 6, "it is not a matrix"}};
  for (const auto &c : cases) {
    ASSERT_EQ(Begin("g", 1), 0);
    ge_ErrorMode(0);
    std::string name = c.procedure;
    ASSERT_EQ(ge_Exec(name.data(), c.inputList, c.resultList, 2), 0);
    EXPECT_EQ(End(), 1);
    std::string report = TakeErrorText();
    const std::string text = std::string("Invalid argument 1 of thread # 1: ") + c.problem;
    // Searches the report instead of comparing all of it, so other text around the message does
    // not matter.
    EXPECT_NE(report.find(OwnError("ge_ThreadSet", text)), std::string::npos) << report;
    // A failed collection leaves mode 2 behind instead of idle. Closing all threads does not reset
    // the count, so without the explicit -1 below the next round's Begin would be refused.
    EXPECT_EQ(Mode(), 2);
    ASSERT_EQ(ge_ThreadCloseall(), 0);
    vt::state::SetThreadCount(-1);  // as a later synchronous run would leave it
  }
}

TEST_F(BatchTest, ElementCountsMustStayTheSame) {
  ASSERT_EQ(ge_CreateArgList(2), 0);
  const double three[3] = {1, 2, 3};
  const double four[4] = {1, 2, 3, 4};
  ASSERT_EQ(ge_MatPutArg(1, 0, 1, 3, three), 0);
  ASSERT_EQ(ge_MatPutArg(2, 0, 2, 2, four), 0);
  ASSERT_EQ(Begin("m", 1), 0);
  // Three elements set the row width, and the second thread's 2 x 2 result has four, so no common
  // width exists.
  ASSERT_EQ(Call("echo", 1, 3), 0);
  ASSERT_EQ(Call("echo", 2, 4), 0);
  EXPECT_EQ(End(), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "Size of argument must remain the same"));
  EXPECT_EQ(Mode(), 2);
}

TEST_F(BatchTest, RowsOfThreadsClosedBeforeCollectionStayZero) {
  InputList(1, 5);
  ASSERT_EQ(Begin("m", 1), 0);
  ASSERT_EQ(Call("row", 1, 2), 0);
  ASSERT_EQ(Call("row", 1, 3), 0);
  // Waiting first makes the close a plain join of an ended thread; a close during the run would
  // request cancellation instead.
  WaitUntilFinished(1);
  ASSERT_EQ(ge_ThreadClose(1), 0);
  ASSERT_EQ(End(), 0);
  int rows = 0, cols = 0;
  // The zeros fill the second row although slot 1 was the one closed, so after a close a row's
  // position no longer tells which slot it came from.
  EXPECT_EQ(Global("m", &rows, &cols), (std::vector<double>{5, 5, 5, 0, 0, 0}));

  ASSERT_EQ(Begin("none", 1), 0);
  ASSERT_EQ(End(), 0);
  // Rows and cols still hold 2 and 3 from the matrix above, so the zeros checked next show that an
  // empty batch really reports a 0 x 0 result.
  EXPECT_EQ(Global("none", &rows, &cols), std::vector<double>{});
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);
}

TEST_F(BatchTest, ClosingAFinishedThreadJoinsItOnce) {
  ASSERT_EQ(Begin("", 0), 0);
  ASSERT_EQ(Run("print"), 0);
  WaitUntilFinished(1);
  int exists = -1, detached = -1, finished = -1;
  ge_ThreadInfo(1, &exists, &detached, &finished);
  // A thread that has ended still counts as existing until something joins it, so exists and
  // finished are both 1 here.
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(detached, 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(ge_ThreadClose(1), 0);
  EXPECT_EQ(ge_ThreadClose(1), 1);
  EXPECT_EQ(TakeErrorText(),
            "Error 3 called by ge_ThreadClose.  \nError text:  " + std::string(strerror(3)) + " ");
  EXPECT_EQ(ge_ThreadDetach(1), 1);
  EXPECT_EQ(TakeErrorText(), "Error 22 called by ge_ThreadDetach.  \nError text:  " +
                                 std::string(strerror(22)) + " ");
}

// The flags a finished thread's slot reads after each way of releasing it:
// a close joins and keeps it joinable, a detach request joins and marks it
// detached, and a collection joins it as a close does.
TEST_F(BatchTest, AFinishedThreadsFlagsAfterEachWayOfReleasingIt) {
  struct Case {
    const char *how;
    // Lambdas without captures convert to this plain function pointer, so they can name slot 1 but
    // no local of the test.
    int (*release)();
    int detached;
  };
  const Case cases[] = {
      {"close", [] { return ge_ThreadClose(1); }, 0},
      {"detach", [] { return ge_ThreadDetach(1); }, 1},
      {"collection", [] { return ge_ThreadSet(2, nullptr, 0); }, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Begin("", 0), 0);
    ASSERT_EQ(Run("print"), 0);
    WaitUntilFinished(1);
    ASSERT_EQ(c.release(), 0) << c.how;
    int exists = -1, detached = -1, finished = -1;
    ge_ThreadInfo(1, &exists, &detached, &finished);
    EXPECT_EQ(exists, 0) << c.how;
    EXPECT_EQ(detached, c.detached) << c.how;
    EXPECT_EQ(finished, 1) << c.how;
    // Collection has already ended its batch and set the count to -1, where another End would
    // fail. After a close or a detach the batch is still armed and must end before the next
    // round's Begin.
    if (Count() != -1) {
      ASSERT_EQ(End(), 0) << c.how;
    }
    TakeOutput();
  }
}

// An asynchronous request is carried out the deferred way as well.
TEST_F(BatchTest, ClosingAPollingThreadCancelsItAtItsNextPoll) {
  for (int type : {1, 0}) {  // deferred, then asynchronous
    ge_ThreadType(type);
    ASSERT_EQ(Begin("", 0), 0);
    ASSERT_EQ(Run("poll"), 0);
    // The thread must have reached its polling loop, so that the close meets a working thread and
    // not one that is still starting.
    WaitUntilPolling();
    EXPECT_EQ(ge_ThreadClose(1), 0);
    int exists = -1, detached = -1, finished = -1;
    ge_ThreadInfo(1, &exists, &detached, &finished);
    // A working thread is released as detached instead of being joined, so the close need not wait
    // for it. Exists is not checked here, since the thread may or may not have ended by now.
    EXPECT_EQ(detached, 1);
    WaitUntilGone(1);
    WaitUntilFinished(1);
    EXPECT_EQ(End(), 0) << "nothing left to collect";
    EXPECT_EQ(TakeOutput(), "");
  }
}

TEST_F(BatchTest, DetachingReleasesAWorkingThreadWithoutStoppingIt) {
  ASSERT_EQ(Begin("", 0), 0);
  ASSERT_EQ(Run("poll"), 0);
  WaitUntilPolling();
  EXPECT_EQ(ge_ThreadDetach(1), 0);
  int exists = -1, detached = -1, finished = -1;
  ge_ThreadInfo(1, &exists, &detached, &finished);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(detached, 1);
  // This cannot race: the run goes on polling until the key is sent below.
  EXPECT_EQ(finished, 0);
  ASSERT_EQ(ge_WorkThread(1, 'x', 0), 0);  // it takes the key and ends
  WaitUntilGone(1);
  EXPECT_EQ(End(), 0);
  EXPECT_EQ(TakeOutput(), "") << "a detached thread hands back nothing";
}

TEST_F(BatchTest, SlotsNeverUsedAndSlotsOutOfRange) {
  int exists = -1, detached = -1, finished = -1;
  EXPECT_EQ(ge_ThreadInfo(5, &exists, &detached, &finished), 0);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(detached, 1);
  EXPECT_EQ(finished, 1);
  // These lie just outside the table: 1023 is the last slot a batch can fill.
  for (int slot : {-1, 1024}) {
    EXPECT_EQ(ge_ThreadInfo(slot, &exists, &detached, &finished), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadInfo", "Thread slot out of range"));
    EXPECT_EQ(ge_ThreadClose(slot), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadClose", "Thread slot out of range"));
    EXPECT_EQ(ge_ThreadDetach(slot), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadDetach", "Thread slot out of range"));
  }
}

TEST_F(BatchTest, CloseAllLeavesBatchModeButKeepsTheCount) {
  EXPECT_EQ(ge_ThreadCloseall(), 0) << "idle: nothing to do";
  ASSERT_EQ(Begin("", 0), 0);
  ASSERT_EQ(Run("print"), 0);
  ASSERT_EQ(Run("poll"), 0);
  WaitUntilFinished(1);
  WaitUntilPolling();
  EXPECT_EQ(ge_ThreadCloseall(), 0) << "joins the first, cancels the second";
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Count(), 2);
  // Arming looks at the count and not at the mode, so the 2 left by the closed threads is enough
  // to refuse it although the mode is already 0.
  EXPECT_EQ(Begin("", 0), 1) << "the count left behind blocks a new batch";
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ThreadSet", "Threading is already active"));
  EXPECT_EQ(Run("print ok"), 0) << "a synchronous run sets the count back";
  EXPECT_EQ(Count(), -1);
  EXPECT_EQ(Begin("", 0), 0);
}

}  // namespace
