// Starting and stopping the engine, and the validation of workspace,
// program and argument-list handles after a free and after a shutdown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

// Each test leaves the engine stopped.
class Life : public ::testing::Test {
 protected:
  // Runs after each test body, even one that a failed ASSERT cut short, so the tests can return
  // early without stopping the engine. It relies on a shutdown being harmless when the engine
  // never started or has already stopped.
  void TearDown() override { GAUSS_Shutdown(); }
};

TEST_F(Life, StartsOnceStopsHarmlesslyAndRestarts) {
  GAUSS_Shutdown();  // not started: harmless
  ASSERT_EQ(GAUSS_Initialize(), 0);
  // Clearing the code first means the value read below can only come from the second start.
  GAUSS_SetError(0);
  EXPECT_EQ(GAUSS_Initialize(), GAUSS_ERROR_ALREADY_STARTED);
  EXPECT_EQ(GAUSS_GetError(), GAUSS_ERROR_ALREADY_STARTED);
  GAUSS_Shutdown();
  // The second stop in a row must not upset the engine's state: the start that follows still has
  // to return 0, and the new workspace has to accept a value.
  GAUSS_Shutdown();
  ASSERT_EQ(GAUSS_Initialize(), 0);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("again");
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(GAUSS_PutDouble(ws, 1, "x"), 0);
}

TEST_F(Life, WorkspacesNeedAStartedEngineListsAndRecordsDoNot) {
  // The fixture has no SetUp that starts the engine, so this body runs with it stopped.
  GAUSS_SetError(0);
  EXPECT_EQ(GAUSS_CreateWorkspace("w"), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kNotInitialized);

  // An argument list is pure data: it is made, filled, read and freed
  // before the engine runs.
  GAUSS_ArgList_t *list = GAUSS_CreateArgList();
  ASSERT_NE(list, nullptr);
  // release() gives up the wrapper's ownership, because the list takes the matrix over. Position 0
  // on the empty list adds an argument, which is then read back as number 1: positions for reading
  // count from 1.
  EXPECT_EQ(GAUSS_MoveMatrixToArg(list, MakeMatrix(1, 2, {3, 4}).release(), 0), 0);
  Matrix back(GAUSS_CopyArgToMatrix(list, 1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->values[1], 4);
  GAUSS_FreeArgList(list);

  Matrix m = MakeMatrix(1, 1, {1});
  String s(GAUSS_String("s"));
  StringArray sa = MakeStringArray(1, 1, {"a"});
  EXPECT_NE(m, nullptr);
  EXPECT_NE(s, nullptr);
  EXPECT_NE(sa, nullptr);
}

// Handles of all three kinds, used after they died, fail with the kind's
// error and change nothing; freeing them again does nothing.
struct StaleHandles {
  // Plain pointers without ownership: copying the struct copies only the addresses, which is what
  // lets a test keep them after the objects are gone.
  GAUSS_Workspace *workspace;
  GAUSS_Program *program;
  GAUSS_ArgList_t *list;
};

void ExpectAllUnknown(const StaleHandles &h) {
  struct Use {
    const char *label;
    // Returns true when the call reports failure. The functions signal it differently (a null
    // pointer, a nonzero code, or symbol type 0), and this hides the difference from the loop.
    std::function<bool()> fails;
    int error;
  };
  GAUSS_MatrixInfo_t info;
  // The lambdas capture by reference and run only inside this function, while h and info still
  // exist. CallProc gets a dead program and a dead list at once and must report the program, so
  // the program is checked before the list.
  const std::vector<Use> uses = {
      {"GetSymbolType", [&] { return GAUSS_GetSymbolType(h.workspace, "x") == 0; },
       mtengrt::kUnknownWorkspace},
      {"GetMatrixInfo", [&] { return GAUSS_GetMatrixInfo(h.workspace, &info, "x") != 0; },
       mtengrt::kUnknownWorkspace},
      {"PutDouble", [&] { return GAUSS_PutDouble(h.workspace, 1, "x") != 0; },
       mtengrt::kUnknownWorkspace},
      {"CreateProgram", [&] { return GAUSS_CreateProgram(h.workspace, 0) == nullptr; },
       mtengrt::kUnknownWorkspace},
      {"CompileString", [&] { return GAUSS_CompileString(h.workspace, "x;", 0, 0) == nullptr; },
       mtengrt::kUnknownWorkspace},
      {"Execute", [&] { return GAUSS_Execute(h.program) != 0; }, mtengrt::kUnknownProgram},
      {"CallProc", [&] { return GAUSS_CallProc(h.program, "f", h.list) == nullptr; },
       mtengrt::kUnknownProgram},
      {"MoveMatrixToArg",
       [&] { return GAUSS_MoveMatrixToArg(h.list, MakeMatrix(1, 1, {1}).release(), 0) != 0; },
       mtengrt::kUnknownArgList},
      {"CopyArgToMatrix", [&] { return GAUSS_CopyArgToMatrix(h.list, 1) == nullptr; },
       mtengrt::kUnknownArgList},
  };
  for (const Use &use : uses) {
    SCOPED_TRACE(use.label);
    // Without this reset, a call that failed but set no code could pass on the code left by the
    // row before it.
    GAUSS_SetError(0);
    EXPECT_TRUE(use.fails());
    EXPECT_EQ(GAUSS_GetError(), use.error);
  }
  GAUSS_FreeProgram(h.program);
  GAUSS_FreeArgList(h.list);
  GAUSS_FreeWorkspace(h.workspace);
}

// Needs a started engine, since a workspace can't be created without one. The checks are EXPECT
// because ASSERT can't be used in a function that returns a value; a failure is recorded and the
// caller carries on.
StaleHandles MakeHandles() {
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("w");
  EXPECT_NE(ws, nullptr);
  GAUSS_Program *program = GAUSS_CreateProgram(ws, 1);
  EXPECT_NE(program, nullptr);
  GAUSS_ArgList_t *list = GAUSS_CreateArgList();
  EXPECT_NE(list, nullptr);
  // Something to free, so that the sanitizer build sees nothing leak.
  EXPECT_EQ(GAUSS_PutDouble(ws, 1, "x"), 0);
  EXPECT_EQ(GAUSS_MoveMatrixToArg(list, MakeMatrix(1, 1, {1}).release(), 0), 0);
  return {ws, program, list};
}

TEST_F(Life, HandlesAreUnknownAfterAShutdownAndARestart) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  const StaleHandles stale = MakeHandles();
  GAUSS_Shutdown();
  ASSERT_EQ(GAUSS_Initialize(), 0);
  // New objects do not bring the old handles back to life.
  const StaleHandles fresh = MakeHandles();
  // If a new object reused an old address, the stale handle would name a live object and the calls
  // below would succeed on it.
  EXPECT_NE(fresh.workspace, stale.workspace);
  EXPECT_NE(fresh.program, stale.program);
  EXPECT_NE(fresh.list, stale.list);
  ExpectAllUnknown(stale);
  // Comes after the stale calls and frees on purpose: x, set by MakeHandles, must still be a
  // matrix in the new workspace.
  EXPECT_EQ(GAUSS_GetSymbolType(fresh.workspace, "x"), GAUSS_TYPE_MATRIX);
}

TEST_F(Life, HandlesAreUnknownAfterTheirFree) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  const StaleHandles h = MakeHandles();
  // The program goes before its workspace, because freeing the workspace would end the program
  // too. The engine keeps running, so each handle is rejected for its own free and not for a
  // shutdown.
  GAUSS_FreeProgram(h.program);
  GAUSS_FreeArgList(h.list);
  GAUSS_FreeWorkspace(h.workspace);
  ExpectAllUnknown(h);
}

TEST_F(Life, ProgramsDieWithTheirWorkspace) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("w");
  GAUSS_Workspace *other = GAUSS_CreateWorkspace("other");
  GAUSS_Program *mine = GAUSS_CreateProgram(ws, 0);
  GAUSS_Program *theirs = GAUSS_CreateProgram(other, 0);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  // Only the workspace is freed here; its program's handle must become unknown through that alone.
  GAUSS_FreeWorkspace(ws);
  EXPECT_NE(GAUSS_Execute(mine), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUnknownProgram);
  // The other workspace's (empty) program is alive and runs.
  EXPECT_EQ(GAUSS_Execute(theirs), 0);
}

// Every program function checks its handles and arguments first.
TEST_F(Life, ProgramFunctionsCheckTheirArguments) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("w");
  GAUSS_Program *program = GAUSS_CreateProgram(ws, 0);
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  GAUSS_ArgList_t *freedList = GAUSS_CreateArgList();
  // Freed up front to give the table a dead list, while input stays alive for the calls that
  // should get past the list check.
  GAUSS_FreeArgList(freedList);
  ASSERT_NE(program, nullptr);
  struct Call {
    const char *label;
    std::function<bool()> fails;
    int error;
  };
  // The program is empty, so calling "f" with live handles gets as far as the name lookup and
  // reports an undefined procedure. The same name with the freed list reports the list instead,
  // which shows that the list is checked before the lookup.
  const std::vector<Call> calls = {
      {"CompileString freed workspace",
       [&] { return GAUSS_CompileString(nullptr, "x = 1;", 1, 1) == nullptr; },
       mtengrt::kUnknownWorkspace},
      {"CompileString null", [&] { return GAUSS_CompileString(ws, nullptr, 1, 1) == nullptr; },
       mtengrt::kNullArgument},
      {"CompileFile missing", [&] { return GAUSS_CompileFile(ws, "no/such.src", 0, 0) == nullptr; },
       mtengrt::kFileError},
      {"CompileFile null", [&] { return GAUSS_CompileFile(ws, nullptr, 0, 0) == nullptr; },
       mtengrt::kNullArgument},
      {"LoadCompiledFile missing",
       [&] { return GAUSS_LoadCompiledFile(ws, "no/such.gcg") == nullptr; }, mtengrt::kFileError},
      {"LoadCompiledFile null", [&] { return GAUSS_LoadCompiledFile(ws, nullptr) == nullptr; },
       mtengrt::kNullArgument},
      {"CallProc", [&] { return GAUSS_CallProc(program, "f", input) == nullptr; },
       mtengrt::kUndefinedProcedure},
      {"CallProc null name", [&] { return GAUSS_CallProc(program, nullptr, input) == nullptr; },
       mtengrt::kNullArgument},
      {"CallProc freed list", [&] { return GAUSS_CallProc(program, "f", freedList) == nullptr; },
       mtengrt::kUnknownArgList},
      {"CreateProgram null", [&] { return GAUSS_CreateProgram(nullptr, 0) == nullptr; },
       mtengrt::kUnknownWorkspace},
  };
  for (const Call &call : calls) {
    SCOPED_TRACE(call.label);
    GAUSS_SetError(0);
    EXPECT_TRUE(call.fails());
    EXPECT_EQ(GAUSS_GetError(), call.error);
  }
  // The failed CallProc rows must leave the caller's list as it was, still empty.
  EXPECT_EQ(input->count, 0);
}

}  // namespace
}  // namespace enginetest
