// The argument-list registry and argument descriptions.
#include <gtest/gtest.h>

#include "core_state.h"
#include "gauss_api.h"
#include "registries.h"
#include "support/bridge_test.h"
#include "support/engine_failures.h"
#include "support/engine_fake.h"
#include "support/process_state.h"

namespace {

// Each test here starts with reports going to the error text and with the engine running, since
// creating a list calls the engine. A failed assertion in SetUp keeps the test body from running.
class ArgListTest : public testing::Test {
 protected:
  void SetUp() override {
    // Mode 0 has to come first: in mode 1 a failed start would show a message box instead of
    // leaving text to read.
    ge_ErrorMode(0);
    ASSERT_EQ(ge_Initialize(), 0);
  }

  // Puts a 2 x 3 matrix and the string "abc" into the result list of id,
  // as a procedure call would leave them.
  static void FillResultList(int id) {
    // The id must already be created, because the list is taken straight from the registry. Both
    // moves pass position 0, which appends, so their order fixes the numbering: the matrix becomes
    // argument 1 and the string argument 2.
    GAUSS_ArgList_t *result = vt::state::ResultList(id);
    const double values[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(GAUSS_MoveMatrixToArg(result, GAUSS_Matrix(2, 3, values), 0), 0);
    ASSERT_EQ(GAUSS_MoveStringToArg(result, GAUSS_String("abc"), 0), 0);
  }
};

TEST_F(ArgListTest, CreateMakesTheListCurrentAndResetsTheCursor) {
  // A cursor of 7 makes the later 0 proof of a reset rather than a leftover value.
  vt::state::SetArgGetIndex(7);
  EXPECT_EQ(ge_CreateArgList(5), 0);
  EXPECT_EQ(vt::state::CurrentArgList(), 5);
  EXPECT_EQ(vt::state::ArgGetIndex(), 0);
  EXPECT_EQ(vt::state::ArgListCreated(5), 1);
  GAUSS_ArgList_t *input = vt::state::InputList(5);
  GAUSS_ArgList_t *result = vt::state::ResultList(5);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(input, result);
  EXPECT_EQ(input->count, 0);
  // Both ends of the accepted range, 1 to 1024, are tried.
  EXPECT_EQ(ge_CreateArgList(1024), 0);
  EXPECT_EQ(ge_CreateArgList(1), 0);
}

TEST_F(ArgListTest, CreateRefusesIdsOutsideOneToTheLast) {
  ASSERT_EQ(ge_CreateArgList(3), 0);
  // 0 and 1025 lie just outside the range. The fake is made anew for each id, so its call total
  // covers that refusal alone.
  for (int id : {0, 1025, -1}) {
    vt::EngineFake engine;
    EXPECT_EQ(ge_CreateArgList(id), 1);
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CreateArgList", "Index out of range"));
    EXPECT_EQ(vt::state::CurrentArgList(), 3);
    EXPECT_EQ(engine.TotalCalls(), 0);
  }
}

TEST_F(ArgListTest, EngineGivingNoListLeavesTheSlotAndFreesNothingItKeeps) {
  // Creating an id asks the engine for two lists. When call 1 fails nothing has been made, so 0
  // lists are freed; when call 2 fails the first list is given back, so 1 is freed.
  for (int failing : {1, 2}) {
    vt::EngineFake engine;
    vt::EngineFailures failures(engine);
    failures.FailAt(vt::EngineFunction::GAUSS_CreateArgList, failing, false, 77);
    EXPECT_EQ(ge_CreateArgList(8), 1);
    EXPECT_EQ(vt::TakeErrorText(),
              vt::EngineError(77, "ge_CreateArgList", vt::EngineErrorText(77)));
    // The id becomes current before the engine is asked, so after the failure the current id names
    // a slot that holds no lists.
    EXPECT_EQ(vt::state::CurrentArgList(), 8);
    EXPECT_EQ(vt::state::ArgListCreated(8), 0);
    // The list made before the failing call is not kept, so it is freed.
    EXPECT_EQ(engine.Calls("GAUSS_FreeArgList"), failing - 1);
  }
}

TEST_F(ArgListTest, RecreatingAnIdFreesBothListsItHeld) {
  ASSERT_EQ(ge_CreateArgList(2), 0);
  // The fake starts after the first creation, so its counts belong to the second one: two lists
  // made and two old ones freed.
  vt::EngineFake engine;
  EXPECT_EQ(ge_CreateArgList(2), 0);
  EXPECT_EQ(engine.Calls("GAUSS_FreeArgList"), 2);
  EXPECT_EQ(engine.Calls("GAUSS_CreateArgList"), 2);
}

TEST_F(ArgListTest, ClearFreesBothListsAndLeavesNoCurrentList) {
  ASSERT_EQ(ge_CreateArgList(4), 0);
  vt::state::SetArgGetIndex(3);
  vt::EngineFake engine;
  // Id 0 stands for the current list, here 4.
  EXPECT_EQ(ge_ClearArgList(0), 0);
  EXPECT_EQ(engine.Calls("GAUSS_FreeArgList"), 2);
  EXPECT_EQ(vt::state::CurrentArgList(), -1);
  EXPECT_EQ(vt::state::ArgListCreated(4), 0);
  EXPECT_EQ(vt::state::ArgGetIndex(), 3) << "clearing does not move the cursor";

  // With nothing current, 0 resolves to -1, which fails the range check.
  EXPECT_EQ(ge_ClearArgList(0), 1) << "no list is current";
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_ClearArgList", "Index out of range"));
}

TEST_F(ArgListTest, ClearOfAnIdNeverCreatedCallsNoEngineOperation) {
  vt::state::SetArgGetIndex(2);
  vt::EngineFake engine;
  // 600 is in range but empty, so clearing it succeeds with nothing to free; 1025 fails on its
  // range.
  EXPECT_EQ(ge_ClearArgList(600), 0);
  EXPECT_EQ(engine.TotalCalls(), 0);
  EXPECT_EQ(vt::state::ArgGetIndex(), 2);
  EXPECT_EQ(ge_ClearArgList(1025), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_ClearArgList", "Index out of range"));
}

TEST_F(ArgListTest, ClearKeepsAnotherCurrentList) {
  ASSERT_EQ(ge_CreateArgList(1), 0);
  ASSERT_EQ(ge_CreateArgList(2), 0);
  EXPECT_EQ(ge_ClearArgList(1), 0);
  EXPECT_EQ(vt::state::CurrentArgList(), 2);
}

// An id that must be refused, the error number the engine must hold afterwards, and the text of
// the report.
struct CheckCase {
  int id;
  int engineError;
  const char *text;
};

TEST_F(ArgListTest, SetRefusesBadIdsWithTheEngineErrorSet) {
  ASSERT_EQ(ge_CreateArgList(1), 0);
  // Ids outside 1 to 1024 give 58, while 7 is in range but has no lists and gives 25. Id 0 is
  // refused although list 1 is current, so it is no shorthand here as it is when clearing.
  const CheckCase cases[] = {
      {0, 58, "Invalid AL ID"}, {1025, 58, "Invalid AL ID"}, {7, 25, "AL not yet created"}};
  for (const auto &c : cases) {
    // Without this reset, the 58 left by one case could satisfy the next.
    GAUSS_SetError(0);
    EXPECT_EQ(ge_SetArgList(c.id), 1);
    EXPECT_EQ(GAUSS_GetError(), c.engineError);
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckArglistID", c.text));
    EXPECT_EQ(vt::state::CurrentArgList(), 1);
  }
}

TEST_F(ArgListTest, SetKeepsTheCursorOfThePreviousList) {
  ASSERT_EQ(ge_CreateArgList(1), 0);
  ASSERT_EQ(ge_CreateArgList(2), 0);
  // The lists share one cursor. A value of 2 reached on list 2 still holds once list 1 is
  // selected, so a caller that wants to start at the first argument must reset it.
  vt::state::SetArgGetIndex(2);
  EXPECT_EQ(ge_SetArgList(1), 0);
  EXPECT_EQ(vt::state::CurrentArgList(), 1);
  EXPECT_EQ(vt::state::ArgGetIndex(), 2);
}

TEST_F(ArgListTest, InfoDescribesResultArgumentsFromTheirDescriptors) {
  ASSERT_EQ(ge_CreateArgList(5), 0);
  FillResultList(5);
  int type = -1, rows = -1, cols = -1, size = -1, attr = -1;
  EXPECT_EQ(ge_ArgInfo(5, 1, &type, &rows, &cols, &size, &attr), 0);
  EXPECT_EQ(type, 6);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(attr, 0);
  // List id 0 means the current list, 5. The string's size is 4: three letters and the terminator.
  EXPECT_EQ(ge_ArgInfo(0, 2, &type, &rows, &cols, &size, &attr), 0);
  EXPECT_EQ(type, 13);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 1);
  EXPECT_EQ(size, 4);
}

TEST_F(ArgListTest, InfoOfIndexZeroDescribesTheNextArgumentWithoutMovingTheCursor) {
  ASSERT_EQ(ge_CreateArgList(5), 0);
  FillResultList(5);
  int type = -1;
  for (int i = 0; i < 2; ++i) {
    // Index 0 means the argument after the cursor, so cursor 0 gives argument 1, the matrix.
    // Asking twice gives the same answer because the cursor stays put. Outputs that are not wanted
    // may be null.
    EXPECT_EQ(ge_ArgInfo(0, 0, &type, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(vt::state::ArgGetIndex(), 0);
  }
  vt::state::SetArgGetIndex(1);  // as a get of argument 1 leaves it
  EXPECT_EQ(ge_ArgInfo(0, 0, &type, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(type, 13);
}

TEST_F(ArgListTest, InfoRefusesNumbersTheResultListDoesNotHold) {
  ASSERT_EQ(ge_CreateArgList(5), 0);
  int type = -1, rows = -1, cols = -1, size = -1, attr = -1;
  // Cursor 0 points to argument 1, which an empty list does not have.
  EXPECT_EQ(ge_ArgInfo(0, 0, &type, &rows, &cols, &size, &attr), 1) << "the list is empty";
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_ArgGet", "Invalid argument count"));

  FillResultList(5);
  // The list holds arguments 1 and 2, so 3 is one too many, and -1 is neither a number nor the
  // "next" shorthand.
  for (int index : {-1, 3}) {
    EXPECT_EQ(ge_ArgInfo(5, index, &type, &rows, &cols, &size, &attr), 1);
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_ArgGet", "Invalid argument count"));
  }
  // A refused call leaves the outputs at the -1 they started with.
  EXPECT_EQ(type, -1);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(cols, -1);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(attr, -1);
}

TEST_F(ArgListTest, InfoChecksTheListFirst) {
  int type = -1;
  // No list has been created, so id 0 resolves to no current list and is invalid, while 12 is in
  // range but empty.
  EXPECT_EQ(ge_ArgInfo(0, 1, &type, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckArglistID", "Invalid AL ID"));
  EXPECT_EQ(ge_ArgInfo(12, 1, &type, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("ge_CheckArglistID", "AL not yet created"));
  EXPECT_EQ(type, -1);
}

}  // namespace
