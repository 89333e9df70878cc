// The workspace registry: engine start on first creation, hooks, ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "errors.h"
#include "gauss_api.h"
#include "input_hooks.h"
#include "output_buffers.h"
#include "registries.h"
#include "support/bridge_test.h"
#include "support/engine_failures.h"
#include "support/engine_fake.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"

namespace {

// The hooks in the order they were installed.
std::vector<void *> g_installed;

// Replaces the engine's four hook calls with ones that just note the hook, so none reaches the
// real engine. It has to run before the first creation of a workspace, when the hooks are
// installed. The list is emptied here because it outlives the fake.
void RecordHookInstallation(vt::EngineFake &engine) {
  g_installed.clear();
  engine.overrides.GAUSS_HookProgramInputChar = [](GAUSS_InputHook hook) {
    // Input and output hooks have different types; as plain addresses they fit in one list.
    g_installed.push_back(reinterpret_cast<void *>(hook));
  };
  engine.overrides.GAUSS_HookProgramInputCharBlocking = [](GAUSS_InputHook hook) {
    g_installed.push_back(reinterpret_cast<void *>(hook));
  };
  engine.overrides.GAUSS_HookProgramOutput = [](GAUSS_OutputHook hook) {
    g_installed.push_back(reinterpret_cast<void *>(hook));
  };
  engine.overrides.GAUSS_HookProgramErrorOutput = [](GAUSS_OutputHook hook) {
    g_installed.push_back(reinterpret_cast<void *>(hook));
  };
}

// Expected order: input character, blocking input character, output, error output. Comparing whole
// lists checks the order and that no hook is installed twice.
const std::vector<void *> kHooksInOrder = {
    reinterpret_cast<void *>(&ge_HookInputChar), reinterpret_cast<void *>(&keyw),
    reinterpret_cast<void *>(&ge_HookOutput), reinterpret_cast<void *>(&ge_HookErrorOutput)};

TEST(CreateWorkspace, FirstCreationStartsTheEngineAndInstallsTheHooksOnce) {
  vt::EngineFake engine;
  RecordHookInstallation(engine);
  EXPECT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  // The first creation starts the engine, installs the hooks and then fills the slot. The second
  // finds the start already done and leaves both counts unchanged.
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
  EXPECT_EQ(g_installed, kHooksInOrder);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 1);
  EXPECT_EQ(vt::state::WorkspaceCreated(1), 1);
  EXPECT_NE(vt::state::WorkspaceHandle(1), nullptr);

  EXPECT_EQ(ge_CreateWorkspace(2, "Workspace#2"), 0);
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
  EXPECT_EQ(g_installed.size(), 4u);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 2);
}

// The start comes before the range check, so even id 65, one past the last, starts the engine and
// installs the hooks. The valid creation that follows does not start it again.
TEST(CreateWorkspace, OutOfRangeFirstCreationStillStartsTheEngine) {
  ge_ErrorMode(0);
  vt::EngineFake engine;
  RecordHookInstallation(engine);
  EXPECT_EQ(ge_CreateWorkspace(65, "w"), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CreateWorkspace", "Index out of range"));
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
  EXPECT_EQ(g_installed, kHooksInOrder);
  EXPECT_EQ(vt::state::CurrentWorkspace(), -1);

  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 0);
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
}

TEST(CreateWorkspace, EngineAlreadyStartedCountsAsStarted) {
  vt::EngineFake engine;
  engine.overrides.GAUSS_Initialize = [] {
    // The real engine is started, so the workspace can be created, but the answer is replaced by
    // 482. That counts as success: the hooks are still installed and no failure is recorded.
    vt::EngineFake::Current().real().GAUSS_Initialize();
    return 482;
  };
  RecordHookInstallation(engine);
  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 0);
  EXPECT_EQ(g_installed, kHooksInOrder);
  EXPECT_EQ(vt::state::LastStatus(), 0);
}

// ge_Initialize does not mark the start as done, so the first creation asks the engine once more
// and must accept its 482.
TEST(CreateWorkspace, AfterInitializeTheFirstCreationAsksTheEngineAgain) {
  ASSERT_EQ(ge_Initialize(), 0);
  vt::EngineFake engine;
  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 0) << "the engine answers 482";
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
}

// The number the engine's start returns and the box text it must lead to.
struct RefusedStart {
  int engineResult;
  const char *shown;
};

class RefusedStartTest : public testing::TestWithParam<RefusedStart> {};

TEST_P(RefusedStartTest, ShowsABoxInEveryModeThenReportsTheEngineError) {
  // Mode 0 normally shows no box, so the one recorded here comes from the start itself, apart from
  // the report in the error text.
  vt::PlatformRecorder platform;
  ge_ErrorMode(0);
  vt::EngineFake engine;
  RecordHookInstallation(engine);
  vt::EngineFailures failures(engine);
  const int startResult = GetParam().engineResult;
  failures.FailAt(vt::EngineFunction::GAUSS_Initialize, 1, false, startResult);

  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 1);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].caption, "Vantrel_GE5");
  EXPECT_EQ(platform.messages()[0].text, GetParam().shown);
  // The report names the start step as its caller, not ge_CreateWorkspace.
  EXPECT_EQ(vt::TakeErrorText(), vt::EngineError(startResult, "DllMain - Initialization",
                                                 vt::EngineErrorText(startResult)));
  // A refused start ends the call before any hook is installed.
  EXPECT_TRUE(g_installed.empty());
  EXPECT_EQ(vt::state::CurrentWorkspace(), -1) << "the id is not examined";
  EXPECT_EQ(vt::state::WorkspaceCreated(1), 0);

  // A failed start is not tried again: the next creation goes on to the
  // engine, which is not running.
  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 1);
  // The start is marked as tried even when it fails, so this count stays at 1. The single
  // GAUSS_CreateWorkspace call comes from the second creation, as the first never got that far,
  // and its failure adds no box.
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
  EXPECT_EQ(engine.Calls("GAUSS_CreateWorkspace"), 1);
  EXPECT_EQ(platform.messages().size(), 1u);
}

// The box prints the code as unsigned, so -1 appears as 4294967295, which is 2 to the power 32
// minus 1.
INSTANTIATE_TEST_SUITE_P(
    EngineAnswers, RefusedStartTest,
    testing::Values(RefusedStart{7, "Error: GAUSS_Initialize return code = 7"},
                    RefusedStart{-1, "Error: GAUSS_Initialize return code = 4294967295"}));

// No mode is set because this relies on mode 1 being the starting mode. The start shows its own
// box, then the report shows a second instead of going to the error text.
TEST(CreateWorkspace, RefusedStartInModeOneShowsTwoBoxes) {
  vt::PlatformRecorder platform;
  vt::EngineFake engine;
  engine.overrides.GAUSS_Initialize = [] {
    GAUSS_SetError(5);
    return 5;
  };
  EXPECT_EQ(ge_CreateWorkspace(1, "w"), 1);
  ASSERT_EQ(platform.messages().size(), 2u);
  EXPECT_EQ(platform.messages()[0].text, "Error: GAUSS_Initialize return code = 5");
  EXPECT_EQ(platform.messages()[1].text,
            vt::EngineError(5, "DllMain - Initialization", vt::EngineErrorText(5)));
  EXPECT_STREQ(vt::state::ErrorText(), "");
}

TEST(CreateWorkspace, EngineGivingNoWorkspaceLeavesTheSlotButNamesTheId) {
  ge_ErrorMode(0);
  // A normal creation first gets the engine start out of the way, so the failure below belongs to
  // the workspace call alone.
  ASSERT_EQ(ge_CreateWorkspace(1, "w"), 0);
  GAUSS_Workspace *held = vt::state::WorkspaceHandle(4);
  vt::EngineFake engine;
  engine.overrides.GAUSS_CreateWorkspace = [](const char *) -> GAUSS_Workspace * {
    GAUSS_SetError(30);
    return nullptr;
  };
  EXPECT_EQ(ge_CreateWorkspace(4, "w"), 1);
  EXPECT_EQ(vt::TakeErrorText(),
            vt::EngineError(30, "ge_CreateWorkspace", vt::EngineErrorText(30)));
  // The id becomes current although its slot stays empty, so a failed creation also moves the
  // caller off workspace 1.
  EXPECT_EQ(vt::state::CurrentWorkspace(), 4);
  EXPECT_EQ(vt::state::WorkspaceCreated(4), 0);
  EXPECT_EQ(vt::state::WorkspaceHandle(4), held);
}

TEST(CreateWorkspace, RecreatingAnIdFreesTheWorkspaceItHeld) {
  ASSERT_EQ(ge_CreateWorkspace(3, "first"), 0);
  GAUSS_Workspace *first = vt::state::WorkspaceHandle(3);
  // Setting the flag by hand shows that creating the id again resets it for the new workspace.
  vt::state::SetOutputInitialized(3, 1);
  vt::EngineFake engine;
  // The override captures nothing, so the variable must be static to be seen inside it.
  static GAUSS_Workspace *freed;
  freed = nullptr;
  engine.overrides.GAUSS_FreeWorkspace = [](GAUSS_Workspace *ws) {
    freed = ws;
    // The call is passed on so that the old workspace is really freed.
    vt::EngineFake::Current().real().GAUSS_FreeWorkspace(ws);
  };
  EXPECT_EQ(ge_CreateWorkspace(3, "second"), 0);
  EXPECT_EQ(freed, first);
  EXPECT_NE(vt::state::WorkspaceHandle(3), first);
  EXPECT_EQ(vt::state::OutputInitialized(3), 0);
}

TEST(Workspaces, IdZeroCanBeCreatedAndClearedButNotUsed) {
  ge_ErrorMode(0);
  EXPECT_EQ(ge_CreateWorkspace(0, "zero"), 0);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 0);
  // Creation accepts 0 and makes it current, but the id check starts at 1, so operations that
  // check the current id fail until another workspace is selected.
  EXPECT_EQ(ge_CheckWorkspaceID(vt::state::CurrentWorkspace()), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckWorkspaceID", "Invalid WS ID"));

  vt::EngineFake engine;
  EXPECT_EQ(ge_ClearWorkspace(0), 0);
  EXPECT_EQ(engine.Calls("GAUSS_FreeWorkspace"), 1);
  EXPECT_EQ(vt::state::WorkspaceCreated(0), 0);
  EXPECT_EQ(vt::state::CurrentWorkspace(), -1);
}

TEST(ClearWorkspace, FreesOnceAndLeavesNoCurrentWorkspace) {
  ge_ErrorMode(0);
  ASSERT_EQ(ge_CreateWorkspace(5, "w"), 0);
  vt::EngineFake engine;
  EXPECT_EQ(ge_ClearWorkspace(5), 0);
  // Clearing an empty slot succeeds without touching the engine, so the two clears free the
  // workspace once.
  EXPECT_EQ(ge_ClearWorkspace(5), 0);
  EXPECT_EQ(engine.Calls("GAUSS_FreeWorkspace"), 1);
  EXPECT_EQ(vt::state::CurrentWorkspace(), -1);
  EXPECT_EQ(ge_CheckWorkspaceID(vt::state::CurrentWorkspace()), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckWorkspaceID", "Invalid WS ID"));
}

// 17 is in range but empty. Clearing does not start the engine either, unlike creating.
TEST(ClearWorkspace, AnIdNeverCreatedCallsNoEngineOperation) {
  vt::EngineFake engine;
  EXPECT_EQ(ge_ClearWorkspace(17), 0);
  EXPECT_EQ(engine.TotalCalls(), 0);
}

TEST(ClearWorkspace, KeepsAnotherCurrentWorkspace) {
  ASSERT_EQ(ge_CreateWorkspace(1, "a"), 0);
  ASSERT_EQ(ge_CreateWorkspace(2, "b"), 0);
  // The current id is dropped only when it is the one cleared; here 2 stays current.
  EXPECT_EQ(ge_ClearWorkspace(1), 0);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 2);
}

// These give both operations the same signature, so one table can hold them.
int CreateNamed(int id) { return ge_CreateWorkspace(id, "w"); }
int ClearNumbered(int id) { return ge_ClearWorkspace(id); }

// The operation to try, an id just outside 0 to 64, and the name its report must carry.
struct RangeCase {
  int (*operation)(int);
  int id;
  const char *caller;
};

TEST(Workspaces, IdsOutsideZeroToSixtyFourAreRefused) {
  ge_ErrorMode(0);
  // This creation matters beyond setting the current id: without it the first refused creation
  // would start the engine, and the check for no engine calls would fail.
  ASSERT_EQ(ge_CreateWorkspace(1, "w"), 0);
  const RangeCase cases[] = {{CreateNamed, -1, "ge_CreateWorkspace"},
                             {CreateNamed, 65, "ge_CreateWorkspace"},
                             {ClearNumbered, -1, "ge_ClearWorkspace"},
                             {ClearNumbered, 65, "ge_ClearWorkspace"}};
  for (const auto &c : cases) {
    // A new fake for each case keeps the call total to that case.
    vt::EngineFake engine;
    EXPECT_EQ(c.operation(c.id), 1);
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError(c.caller, "Index out of range")) << c.id;
    EXPECT_EQ(engine.TotalCalls(), 0);
    EXPECT_EQ(vt::state::CurrentWorkspace(), 1);
  }
}

// A refused id, the error number left in the engine, and the text of the report.
struct CheckCase {
  int id;
  int engineError;
  const char *text;
};

TEST(SetWorkspace, RefusesBadIdsWithTheEngineErrorSet) {
  ge_ErrorMode(0);
  ASSERT_EQ(ge_CreateWorkspace(1, "w"), 0);
  // Workspace 0 really exists here, so its refusal comes from the id range and not from an empty
  // slot.
  ASSERT_EQ(ge_CreateWorkspace(0, "zero"), 0);
  // Creating 0 made it current, so 1 is selected again as the value the refusals must leave alone.
  ASSERT_EQ(ge_SetWorkspace(1), 0);
  // Ids outside 1 to 64 give 58; 3 is in range but never created and gives 30.
  const CheckCase cases[] = {{65, 58, "Invalid WS ID"},
                             {0, 58, "Invalid WS ID"},
                             {-3, 58, "Invalid WS ID"},
                             {3, 30, "WS not yet created"}};
  for (const auto &c : cases) {
    // Cleared so that a number left by the case before cannot pass for this one.
    GAUSS_SetError(0);
    EXPECT_EQ(ge_SetWorkspace(c.id), 1);
    EXPECT_EQ(GAUSS_GetError(), c.engineError) << c.id;
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckWorkspaceID", c.text)) << c.id;
    EXPECT_EQ(vt::state::CurrentWorkspace(), 1);
  }
}

TEST(SetWorkspace, AFailedCheckLeavesOnlyItsOwnReport) {
  ge_ErrorMode(0);
  ge_ReportError(0, "earlier", "failure");
  // The failed check replaces the earlier report instead of adding to it, so a caller sees just
  // the latest reason.
  EXPECT_EQ(ge_SetWorkspace(9), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckWorkspaceID", "WS not yet created"));
}

TEST(SetWorkspace, SelectsACreatedWorkspace) {
  ASSERT_EQ(ge_CreateWorkspace(1, "a"), 0);
  ASSERT_EQ(ge_CreateWorkspace(2, "b"), 0);
  // Creating 2 made it current, so finding 1 afterwards shows that the selection took effect.
  EXPECT_EQ(ge_SetWorkspace(1), 0);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 1);
}

TEST(WorkspaceHandle, IsNeverHandedOut) {
  ASSERT_EQ(ge_CreateWorkspace(1, "a"), 0);
  // The answer is null for the created id 1 as well as for empty and out-of-range ids, so callers
  // cannot use it to test whether a workspace exists.
  for (int id : {0, 1, 64, 65, -1}) EXPECT_EQ(gegetworkspacehandle(id), nullptr);
}

}  // namespace
