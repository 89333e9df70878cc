// The cooperative stop: a run that watches a stop request ends at its next
// loop step, input hook or output once the request is set, with error 727,
// nothing written to the error output, and the workspace usable afterwards.
#include <gtest/gtest.h>

#include <string>

#include "engine_extensions.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

// What the hooks of a case do: set the thread's request on their first call.
int g_request = 0;
int g_hookCalls = 0;
int StopAndGiveNoKey() {
  ++g_hookCalls;
  __atomic_store_n(&g_request, 1, __ATOMIC_RELEASE);
  return 0;
}
int StopAndGiveAKey() {
  ++g_hookCalls;
  __atomic_store_n(&g_request, 1, __ATOMIC_RELEASE);
  return 'A';
}
void StopAfterPrinting(const char *text) {
  CaptureOutput(text);
  __atomic_store_n(&g_request, 1, __ATOMIC_RELEASE);
}

class StopTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    g_request = 0;
    g_hookCalls = 0;
    ASSERT_EQ(MTENGRT_WatchStop(&g_request), 1);
  }
  void TearDown() override {
    MTENGRT_WatchStop(nullptr);
    GAUSS_HookProgramInputChar(nullptr);
    GAUSS_HookProgramInputCharBlocking(nullptr);
    ProgramTest::TearDown();
  }
};

struct StopCase {
  const char *name;
  const char *program;
  bool requestBefore;  // the request is set before the run starts
  int expectedError;
  const char *expectedOutput;
  int expectedHookCalls;
};

TEST_F(StopTest, ARunEndsAtTheFirstPlaceItWatches) {
  const StopCase cases[] = {
      {"a loop that calls no hook", "n = 0; do while 1; n = n + 1; endo;", true, 727, "", 0},
      {"a loop that polls for a key", "do until key; endo; print \"after\";", false, 727, "", 1},
      {"a wait for a key, even when one comes", "k = keyw; print k;", false, 727, "", 1},
      {"a loop that prints", "do while 1; print \"line\"; endo;", false, 727, "line\n", 0},
      {"output after the request", "x = 1; print x;", true, 727, "", 0},
      {"a run that reaches no such place finishes", "x = 2;", true, 0, "", 0},
  };
  for (const StopCase &c : cases) {
    SCOPED_TRACE(c.name);
    g_request = c.requestBefore ? 1 : 0;
    g_hookCalls = 0;
    t_errors.clear();
    GAUSS_HookProgramInputChar(StopAndGiveNoKey);
    GAUSS_HookProgramInputCharBlocking(StopAndGiveAKey);
    GAUSS_HookProgramOutput(c.requestBefore ? CaptureOutput : StopAfterPrinting);
    const RunResult result = Run(c.program);
    EXPECT_EQ(result.error, c.expectedError) << result.errorText;
    EXPECT_EQ(result.output, c.expectedOutput);
    EXPECT_EQ(g_hookCalls, c.expectedHookCalls);
    EXPECT_EQ(t_errors, "") << "a stop is no program's fault";
    if (c.expectedError != 0) {
      EXPECT_NE(result.errorText.find("Run stopped on request"), std::string::npos)
          << result.errorText;
    }
  }
  // The workspace and the thread serve the next run once the request is gone.
  g_request = 0;
  GAUSS_HookProgramOutput(CaptureOutput);
  EXPECT_EQ(Output("n = 0; do while n < 5000; n = n + 1; endo; print n;"), "   5000.00000000\n");
}

TEST_F(StopTest, AProcedureCallEndsTheSameWay) {
  ASSERT_EQ(
      Run("proc (1) = spin(); local x; x = ones(10, 10); do while 1; endo; retp(x); endp;").error,
      0);
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  GAUSS_Program *program = GAUSS_CreateProgram(ws_, 0);
  g_request = 1;
  EXPECT_EQ(GAUSS_CallProc(program, "spin", input), nullptr);
  EXPECT_EQ(GAUSS_GetError(), 727);
  EXPECT_EQ(t_errors, "");
  GAUSS_FreeProgram(program);
  GAUSS_FreeArgList(input);
}

TEST_F(StopTest, AThreadThatNoLongerWatchesRunsOn) {
  MTENGRT_WatchStop(nullptr);
  g_request = 1;
  EXPECT_EQ(Output("n = 0; do while n < 5000; n = n + 1; endo; print n;"), "   5000.00000000\n");
}

}  // namespace
}  // namespace enginetest
