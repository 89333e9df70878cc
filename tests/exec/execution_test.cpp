// Execution threads: synchronous runs, procedure calls, the mode machine.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "exec/exec_fixture.h"
#include "gauss_api.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Checks ge_Exec and ge_ExecProc through the scripted engine: each test starts runs, then compares
// the returned status, the output and error text handed back, and the state left behind. Output
// and error text are emptied when taken, so a later comparison sees just what came after the last
// take. Idle is mode 0 with a thread count of -1, and a run or a failed launch has to come back to
// it. Engine failures are forced by overriding single calls of the fake engine.
class ExecutionTest : public vt::ExecTest {};

TEST_F(ExecutionTest, ASynchronousRunHandsBackExactlyWhatItPrinted) {
  ge_OutputBufferSet("before|");
  EXPECT_EQ(Run("print one\n;print two"), 0);
  EXPECT_EQ(TakeOutput(), "before|one\r\ntwo");
  EXPECT_EQ(Run("print"), 0);
  EXPECT_EQ(TakeOutput(), "") << "nothing printed, nothing appended";
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Count(), -1);
  EXPECT_EQ(vt::state::SlotRunning(0), 0);
}

TEST_F(ExecutionTest, AnEarlierFailureDoesNotFailTheNextRun) {
  // The shared status is still 1 when the run starts, yet the run returns 0: an error counts
  // against a run only if it is reported after the run has begun.
  ge_ReportError(0, "earlier", "failure");
  ASSERT_EQ(vt::state::LastStatus(), 1);
  EXPECT_EQ(Run("print fine"), 0);
  EXPECT_EQ(TakeOutput(), "fine");
}

TEST_F(ExecutionTest, AFailedRunHandsBackNothingAndAddsItsSummary) {
  // Output printed before the failure is dropped, not handed over in part. In the error text the
  // engine's own error comes first and the summary last.
  EXPECT_EQ(Run("print lost;fail"), 1);
  EXPECT_EQ(TakeOutput(), "");
  EXPECT_EQ(TakeErrorText(),
            vt::EngineError(701, "ge_Exec: EvalStr: Execute", vt::EngineErrorText(701)) +
                OwnError("ge_Exec", "Error in ge_Exec"));
  EXPECT_EQ(Mode(), 0);
}

TEST_F(ExecutionTest, TheRunsChecksHappenInItsThread) {
  ASSERT_EQ(ge_ClearArgList(1), 0);  // no current list
  EXPECT_EQ(Call("echo"), 1);
  // The closing ge_Exec line is what a failed run adds; a launch that fails leaves its own error
  // alone. Its presence here shows that the check ran inside the run.
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckArglistID", "Invalid AL ID") +
                                 OwnError("ge_Exec", "Error in ge_Exec"));
  ASSERT_EQ(ge_ClearWorkspace(1), 0);  // no current workspace
  EXPECT_EQ(Run("print x"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckWorkspaceID", "Invalid WS ID") +
                                 OwnError("ge_Exec", "Error in ge_Exec"));
}

TEST_F(ExecutionTest, EveryTypeButOneIsAProcedureCall) {
  std::string name = "print";
  EXPECT_EQ(ge_Exec(name.data(), 0, 0, 7), 0);
  EXPECT_EQ(TakeOutput(), "called");
  EXPECT_TRUE(engine.compiled().empty());
}

TEST_F(ExecutionTest, AProcedureCallStoresItsResultsAndResetsTheCursor) {
  const double value = 4;
  ASSERT_EQ(ge_MatPutArg(1, 0, 1, 1, &value), 0);
  ASSERT_EQ(ge_StrPutArg(1, 0, "text"), 0);
  // A cursor left at 9 would make the two index 0 gets below miss the results; from 0 they step
  // through them, first the 4, then the text.
  vt::state::SetArgGetIndex(9);
  vt::EngineFake &fake = engine.fake();
  int freedBefore = fake.Calls("GAUSS_FreeArgList");
  EXPECT_EQ(Call("echo", 1, 2), 0) << "result list 2 is created on the way";
  EXPECT_EQ(vt::state::CurrentArgList(), 2);
  EXPECT_EQ(vt::state::ArgGetIndex(), 0);
  EXPECT_EQ(fake.Calls("GAUSS_FreeArgList") - freedBefore, 1) << "the replaced result list";
  double back = 0;
  char text[8];
  EXPECT_EQ(ge_MatGetArg(0, 0, &back), 0);
  EXPECT_EQ(back, 4);
  EXPECT_EQ(ge_StrGetArg(0, 0, text), 0);
  EXPECT_STREQ(text, "text");
  GAUSS_ArgList_t *input = vt::state::InputList(1);
  EXPECT_EQ(input->count, 2) << "the input list is left as it was";
}

TEST_F(ExecutionTest, ExecProcReportsEachStepAndReleasesItsProgram) {
  std::string name = "echo";
  EXPECT_EQ(ge_ExecProc(name.data(), 1, 1025, 0, 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ExecProc", "Argument index out of range"));
  std::string unknown = "unknown";
  GAUSS_ArgList_t *before = vt::state::ResultList(1);
  EXPECT_EQ(ge_ExecProc(unknown.data(), 1, 1, 0, 1), 1);
  EXPECT_EQ(TakeErrorText(),
            vt::EngineError(702, "ge_ExecProc: CallProc Error", vt::EngineErrorText(702)));
  // The failed call has to leave the previous result list itself in place, not an equal copy.
  EXPECT_EQ(vt::state::ResultList(1), before);
  EXPECT_EQ(ge_ExecProc(name.data(), 1, 1, 0, 0), 1) << "no default workspace";
  // Of the three calls so far two got a program, the one for the unknown procedure among them, and
  // both programs were released although the calls failed.
  EXPECT_EQ(engine.programsMade(), 2);
  EXPECT_EQ(engine.programsFreed(), 2);

  // A null result tells the bridge that the call failed and the error number tells it why, so the
  // override supplies both.
  engine.fake().overrides.GAUSS_CreateProgram = [](GAUSS_Workspace *, int) -> GAUSS_Program * {
    GAUSS_SetError(703);
    return nullptr;
  };
  EXPECT_EQ(ge_ExecProc(name.data(), 1, 1, 0, 1), 1);
  EXPECT_EQ(TakeErrorText(),
            vt::EngineError(703, "ge_ExecProc: CreateProgram Error", vt::EngineErrorText(703)));
}

// A result list not created yet is created for the call; when the engine
// gives no list, the call is not made and the list stays uncreated.
TEST_F(ExecutionTest, ExecProcReportsAResultListThatCannotBeCreated) {
  std::string name = "echo";
  ASSERT_EQ(vt::state::ArgListCreated(7), 0);
  engine.fake().overrides.GAUSS_CreateArgList = []() -> GAUSS_ArgList_t * {
    GAUSS_SetError(704);
    return nullptr;
  };
  EXPECT_EQ(ge_ExecProc(name.data(), 1, 7, 0, 1), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(704, "ge_CreateArgList", vt::EngineErrorText(704)));
  EXPECT_EQ(vt::state::ArgListCreated(7), 0);
  EXPECT_EQ(engine.fake().Calls("GAUSS_CallProc"), 0);
  EXPECT_EQ(engine.programsMade(), engine.programsFreed()) << "no program left behind";
}

TEST_F(ExecutionTest, ASecondHostThreadCannotStartARunDuringOne) {
  std::atomic<int> status{-1};
  // A plain string is enough: it is read only after first.join().
  std::string firstOutput;
  std::thread first([&] {
    status = Run("poll");
    firstOutput = TakeOutput();
  });
  WaitUntilPolling();
  EXPECT_EQ(Run("print second"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("Ge_Exec", "Invalid exectype"));
  EXPECT_EQ(ge_WorkThread(1, 'k', 0), 0);  // lets the first run end
  first.join();
  EXPECT_EQ(firstOutput, "k") << "the output went to the first host thread";
  EXPECT_EQ(TakeOutput(), "");
  EXPECT_EQ(status, 1) << "the status is shared: the refusal during the run counts in it";
}

TEST_F(ExecutionTest, LaunchFailuresReturnToIdle) {
  // Plain code also needs an argument list from the engine to start, so refusing one stops the
  // launch. Mode and count must then be put back, or the library would stay marked as busy.
  engine.fake().overrides.GAUSS_CreateArgList = []() -> GAUSS_ArgList_t * {
    GAUSS_SetError(704);
    return nullptr;
  };
  EXPECT_EQ(Run("print x"), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(704, "ge_CreateArgList", vt::EngineErrorText(704)));
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(Count(), -1);
}

TEST_F(ExecutionTest, NoMemoryOrEngineListsGrowWithTheNumberOfRuns) {
  // A successful GAUSS_CallProc hands back a new list, so it counts as a creation below. One list
  // leaked per round would make the difference 53 instead of 3.
  vt::EngineFake &fake = engine.fake();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Run("print x"), 0);
    ASSERT_EQ(Call("echo", 1, 1), 0);
  }
  TakeOutput();
  // Every list the engine made is freed, except the two of list 1 and the
  // output list of the last run, which its slot keeps.
  int made = fake.Calls("GAUSS_CreateArgList") + fake.Calls("GAUSS_CallProc");
  EXPECT_EQ(made - fake.Calls("GAUSS_FreeArgList"), 3);
  EXPECT_EQ(engine.programsMade(), engine.programsFreed());
}

}  // namespace
