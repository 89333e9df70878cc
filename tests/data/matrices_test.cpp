// Matrices and scalars through globals and argument lists.
#include <gtest/gtest.h>

#include <vector>

#include "data/data_fixture.h"
#include "support/engine_fake.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Sends matrices and scalars through the bridge's puts and gets, against the workspace and
// argument list that the fixture makes before each test. Puts store into a global or an input
// list; gets read a global or a result list, which the tests fill through AddResultMatrix in place
// of a procedure call. Checks cover the status, the error text, the get cursor and the host's
// output variables, which a refused get leaves alone. Tests that count engine calls or make them
// fail set up an EngineFake of their own.
class MatrixTest : public vt::DataTest {};

TEST_F(MatrixTest, RoundTripKeepsRowMajorOrder) {
  const double values[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ge_MatPut("x", 2, 3, values), 0);
  int rows = 0, cols = 0;
  EXPECT_EQ(ge_MatSize("X", &rows, &cols), 0) << "names are case-insensitive";
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  double back[7];
  back[6] = -99;
  EXPECT_EQ(ge_MatGet("x", back), 0);
  EXPECT_EQ(std::vector<double>(back, back + 6), std::vector<double>(values, values + 6));
  // Element (row, col), counted from 1, lies at (row - 1) * cols + (col - 1): here 1 * 3 + 0 = 3,
  // where 4 was put.
  EXPECT_EQ(back[(2 - 1) * 3 + (1 - 1)], 4) << "row 2, column 1";
  EXPECT_EQ(back[6], -99) << "exactly rows x cols values written";

  // values + 4 points at the 5. The put replaces the 2 x 3 matrix, so a single double is then room
  // enough for the plain get, which takes no size.
  ASSERT_EQ(ge_MatPut("x", 1, 1, values + 4), 0);
  double scalar = 0;
  EXPECT_EQ(ge_MatGet("x", &scalar), 0);
  EXPECT_EQ(scalar, 5);
}

TEST_F(MatrixTest, GetsOfAnAbsentOrNonMatrixGlobalWriteNothing) {
  ASSERT_EQ(ge_StrPut("s", "text"), 0);
  for (const char *name : {"absent", "s"}) {
    int rows = -1, cols = -1;
    double data = -1;
    EXPECT_EQ(ge_MatSize(name, &rows, &cols), 1);
    EXPECT_EQ(TakeErrorText().rfind("Error ", 0), 0u);
    EXPECT_EQ(ge_MatGet(name, &data), 1);
    EXPECT_NE(TakeErrorText().find("called by ge_MatGet:"), std::string::npos);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(cols, -1);
    EXPECT_EQ(data, -1);
  }
}

TEST_F(MatrixTest, PutIndexRuleAppendsReplacesOrRefuses) {
  // The list holds 10 and 20, so n is 2. Index 3 (n + 1) and 0 append, 1 and 2 replace, 4 and -1
  // are refused. Only replacing argument 2 turns its value into 99.
  const struct {
    int index;
    int status;
    int count;
    double second;  // argument 2 afterwards
  } cases[] = {{3, 0, 3, 20}, {0, 0, 3, 20}, {2, 0, 2, 99},
               {1, 0, 2, 20}, {4, 1, 2, 20}, {-1, 1, 2, 20}};
  for (const auto &c : cases) {
    // Creating list 2 again has to leave it empty, or index 2 below would no longer be n + 1.
    ASSERT_EQ(ge_CreateArgList(2), 0);
    const double first = 10, second = 20, put = 99;
    ASSERT_EQ(ge_MatPutArg(2, 0, 1, 1, &first), 0);
    ASSERT_EQ(ge_MatPutArg(0, 2, 1, 1, &second), 0) << "index n + 1 appends";
    EXPECT_EQ(ge_MatPutArg(2, c.index, 1, 1, &put), c.status) << c.index;
    EXPECT_EQ(Input(2)->count, c.count) << c.index;
    EXPECT_EQ(ArgumentValues(Input(2), 2), std::vector<double>{c.second}) << c.index;
    EXPECT_EQ(TakeErrorText(), c.status == 0 ? "" : OwnError("ge_MatPutArg", "Invalid argument"));
  }
}

TEST_F(MatrixTest, GetsByIndexZeroWalkTheResultsAndARefusedGetStillMovesTheCursor) {
  AddResultMatrix(1, 1, 1, {1});
  AddResultMatrix(1, 1, 2, {2, 2});
  AddResultMatrix(1, 1, 1, {3});
  double data[2] = {};
  EXPECT_EQ(ge_MatGetArg(0, 0, data), 0);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(ge_MatGetArg(0, 0, data), 0);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(ge_MatGetArg(1, 0, data), 0);
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(Cursor(), 3);
  EXPECT_EQ(ge_MatGetArg(0, 0, data), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_MatGetArg", "Invalid argument"));
  EXPECT_EQ(Cursor(), 4);
}

TEST_F(MatrixTest, AWrongTypeGetMovesTheCursorOntoTheArgument) {
  AddResultString(1, "not a matrix");
  AddResultMatrix(1, 1, 1, {7});
  double value = -1;
  EXPECT_EQ(ge_MatGetArg(0, 0, &value), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_MatGetArg", "Invalid argument type"));
  EXPECT_EQ(Cursor(), 1);
  EXPECT_EQ(value, -1);
  // The refused get left the cursor on the string at 1, so index 0 now means 2, the matrix.
  EXPECT_EQ(ge_MatGetArg(0, 0, &value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(Cursor(), 2);
}

TEST_F(MatrixTest, AGetMovesTheMatrixOutSoASecondReadIsRefused) {
  AddResultMatrix(1, 1, 1, {5});
  double value = 0;
  ASSERT_EQ(ge_MatGetArg(1, 1, &value), 0);
  EXPECT_EQ(Results(1)->count, 1) << "the position stays";
  EXPECT_EQ(ge_MatGetArg(1, 1, &value), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_MatGetArg", "Invalid argument type"));
}

TEST_F(MatrixTest, ImpossibleDimensionsAreRefusedBeforeTheEngine) {
  const double value = 1;
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, and 2 * 2^30 is 2^31, one more than a
  // 32-bit int holds.
  const struct { int rows, cols; } cases[] = {{-1, 2}, {2, -1}, {65536, 65536}, {2, 1 << 30}};
  for (const auto &c : cases) {
    vt::EngineFake engine;
    EXPECT_EQ(ge_MatPut("x", c.rows, c.cols, &value), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_MatPut", "Invalid argument"));
    EXPECT_EQ(ge_MatPutArg(1, 0, c.rows, c.cols, &value), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_MatPutArg", "Invalid argument"));
    EXPECT_EQ(engine.Calls("GAUSS_Matrix"), 0);
  }
}

TEST_F(MatrixTest, EmptyMatricesTravelWithoutValues) {
  ASSERT_EQ(ge_MatPut("e", 0, 0, nullptr), 0);
  int rows = -1, cols = -1;
  ASSERT_EQ(ge_MatSize("e", &rows, &cols), 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);
  EXPECT_EQ(ge_MatGet("e", nullptr), 0);
}

TEST_F(MatrixTest, EveryRecordTheBridgeObtainsIsReleased) {
  const double values[4] = {1, 2, 3, 4};
  vt::EngineFake engine;
  ASSERT_EQ(ge_MatPut("x", 2, 2, values), 0);
  int rows, cols;
  double back[4];
  ASSERT_EQ(ge_MatSize("x", &rows, &cols), 0);
  ASSERT_EQ(ge_MatGet("x", back), 0);
  ASSERT_EQ(ge_MatPutArg(1, 0, 2, 2, values), 0);
  AddResultMatrix(1, 2, 2, {1, 2, 3, 4});
  ASSERT_EQ(ge_MatGetArg(1, 0, back), 0);
  EXPECT_EQ(engine.Calls("GAUSS_FreeMatrix"),
            engine.Calls("GAUSS_GetMatrix") + engine.Calls("GAUSS_MoveArgToMatrix"));
  // The size query and the two gets each obtain one record, 1 + 1 + 1 = 3. Puts hand their records
  // to the engine and free none.
  EXPECT_EQ(engine.Calls("GAUSS_FreeMatrix"), 3);
}

TEST_F(MatrixTest, EngineRefusalsAreReportedUnderTheOperation) {
  vt::EngineFake engine;
  engine.overrides.GAUSS_Matrix = [](int, int, const double *) -> GAUSS_Matrix_t * {
    GAUSS_SetError(41);
    return nullptr;
  };
  engine.overrides.GAUSS_MoveArgToMatrix = [](GAUSS_ArgList_t *, int) -> GAUSS_Matrix_t * {
    GAUSS_SetError(42);
    return nullptr;
  };
  const double value = 1;
  EXPECT_EQ(ge_MatPut("x", 1, 1, &value), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(41, "ge_MatPut", vt::EngineErrorText(41)));
  EXPECT_EQ(ge_MatPutArg(1, 0, 1, 1, &value), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(41, "ge_MatPutArg", vt::EngineErrorText(41)));
  // This works although GAUSS_Matrix is overridden, because the test's direct engine calls do not
  // go through the fake. The get needs a real matrix here to reach the failing move.
  AddResultMatrix(1, 1, 1, {1});
  double back = -1;
  EXPECT_EQ(ge_MatGetArg(1, 1, &back), 1);
  EXPECT_EQ(TakeErrorText(), vt::EngineError(42, "ge_MatGetArg", vt::EngineErrorText(42)));
  EXPECT_EQ(back, -1);
}

TEST_F(MatrixTest, IdChecksComeFirstAndAFailedListCheckLeavesTheCursor) {
  ASSERT_EQ(ge_ClearWorkspace(1), 0);
  const double value = 1;
  EXPECT_EQ(ge_MatPut("x", 1, 1, &value), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckWorkspaceID", "Invalid WS ID"));
  // Index 0 would normally advance the cursor; list 9 does not exist, so the 5 must survive.
  vt::state::SetArgGetIndex(5);
  double back;
  EXPECT_EQ(ge_MatGetArg(9, 0, &back), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckArglistID", "AL not yet created"));
  EXPECT_EQ(Cursor(), 5);
}

}  // namespace
