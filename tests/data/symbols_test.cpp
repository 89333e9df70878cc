// Symbol inspection, emptying and transfers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "support/engine_failures.h"
#include "support/engine_fake.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Checks how globals and list arguments are described, emptied, and copied or moved between
// workspaces and argument lists. Each test starts with workspaces 1 and 2 and with 1 current, so
// id 0 and id 1 mean the same workspace until a test changes that. A transfer's last argument
// chooses between copy and move, and the tests then inspect both ends, since a move must also
// empty its source. Engine failures are injected through a fake that is installed after the
// globals are stored, so that the preparation itself runs undisturbed.
class SymbolTest : public vt::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(ge_CreateWorkspace(2, "Workspace#2"), 0);
    ASSERT_EQ(ge_SetWorkspace(1), 0);
  }

  // The lookup works on the current workspace, so this switches to the wanted one and back again;
  // without the switch back, later calls with id 0 would act on the wrong workspace. A result of
  // -1 means that the query wrote nothing.
  static int TypeIn(int workspace, const char *name) {
    int current = vt::state::CurrentWorkspace();
    ge_SetWorkspace(workspace);
    int type = -1;
    ge_GlobalExist(name, &type);
    ge_SetWorkspace(current);
    return type;
  }

  // Stores a 2 by 2 array. With their zeros the texts take 2 + 3 + 1 + 2 = 8 bytes, the size
  // SymGet is expected to report for it.
  static void PutStringArray(const char *name) {
    const char *texts[] = {"w", "xy", "", "z"};
    ASSERT_EQ(gestrarrayput(name, 2, 2, const_cast<char **>(texts)), 0);
  }

  // The preset text survives a failed get, so a failure cannot pass for the empty string that a
  // moved or cleared global holds.
  static std::string StringGlobal(const char *name) {
    char buffer[64] = "<failed>";
    ge_StrGet(name, buffer);
    return buffer;
  }
};

// A symbol type no operation accepts, as another engine might know it.
int g_foreignType = 99;

TEST_F(SymbolTest, ExistReportsAbsenceAsTypeZeroButSymGetFails) {
  int type = -1;
  EXPECT_EQ(ge_GlobalExist("absent", &type), 0);
  EXPECT_EQ(type, 0);
  int rows = -1;
  // One variable serves all four remaining outputs, so a write through any of them would change
  // its -1. The type still holds the 0 from the call above.
  EXPECT_EQ(ge_SymGet("absent", &type, &rows, &rows, &rows, &rows), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_SymGet", "Symbol not found"));
  EXPECT_EQ(type, 0) << "nothing written";
  EXPECT_EQ(rows, -1);
}

TEST_F(SymbolTest, SymGetDescribesEachType) {
  std::vector<double> values(12, 1.0);
  ASSERT_EQ(ge_MatPut("m", 3, 4, values.data()), 0);
  ASSERT_EQ(ge_StrPut("s", "abc"), 0);
  PutStringArray("sa");
  const struct {
    const char *name;
    int type, rows, cols, size;
  } cases[] = {{"m", 6, 3, 4, 0}, {"s", 13, 1, 1, 4}, {"sa", 15, 2, 2, 8}};
  // Size is in bytes and applies to text only: 0 for the matrix, 4 for "abc" with its zero. A
  // single string counts as 1 by 1.
  for (const auto &c : cases) {
    int type = -1, rows = -1, cols = -1, size = -1, attr = -1;
    EXPECT_EQ(ge_SymGet(c.name, &type, &rows, &cols, &size, &attr), 0) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(cols, c.cols) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
    EXPECT_EQ(attr, 0) << c.name;
  }
}

TEST_F(SymbolTest, ForeignTypesAreRefusedWithTheirOwnTexts) {
  ASSERT_EQ(ge_StrPut("f", "x"), 0);
  vt::EngineFake engine;
  // The override is a plain function pointer, so the lambda can capture nothing and reads the type
  // from a variable at namespace scope.
  engine.overrides.GAUSS_GetSymbolType = [](GAUSS_Workspace *, const char *) {
    return g_foreignType;
  };
  int type = -1, rows = -1, cols = -1, size = -1, attr = -1;
  EXPECT_EQ(ge_SymGet("f", &type, &rows, &cols, &size, &attr), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_SymGet", "Invalid Type"));
  // The type, size and attributes are written before the type is refused, while rows and columns
  // keep their -1. A caller can therefore see which type was refused.
  EXPECT_EQ(type, 99);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(attr, 0);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(cols, -1);

  EXPECT_EQ(ge_GlobalClear("f"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_GlobalClear", "Invalid type"));
  // Both transfers report this refusal under ge_GlobalPutArg, the step they share, and not under
  // the operation called.
  EXPECT_EQ(ge_GlobalToArg(1, 0, 1, "f", 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_GlobalPutArg", "Invalid type"));
  EXPECT_EQ(ge_GlobalToGlobal(2, "f", 1, "f", 0), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_GlobalPutArg", "Invalid type"));
  // Flag 0 asked for a move, which ends by storing an empty string over the source. No such call
  // may happen once the type has been refused.
  EXPECT_EQ(engine.Calls("GAUSS_CopyStringToGlobal"), 0) << "the source is not emptied";
}

TEST_F(SymbolTest, ClearEmptiesEachTypeItsOwnWay) {
  const double value = 3;
  ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
  PutStringArray("sa");
  ASSERT_EQ(ge_StrPut("s", "abc"), 0);
  for (const char *name : {"m", "sa", "s"}) EXPECT_EQ(ge_GlobalClear(name), 0) << name;

  int rows = -1, cols = -1;
  // A cleared matrix stays a matrix, of size 0 by 0. A cleared string array does not stay an
  // array: like a string it becomes the empty string, type 13, with a size of 1 for the zero.
  EXPECT_EQ(TypeIn(1, "m"), 6);
  ASSERT_EQ(ge_MatSize("m", &rows, &cols), 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);
  for (const char *name : {"sa", "s"}) {
    EXPECT_EQ(TypeIn(1, name), 13) << name;
    int size = -1;
    ASSERT_EQ(ge_StrSize(name, &size), 0);
    EXPECT_EQ(size, 1);
  }
  EXPECT_EQ(ge_GlobalClear("absent"), 1);
  EXPECT_EQ(TakeErrorText(),
            vt::EngineError(604, "ge_GlobalClear: Symbol not found", "Undefined symbol: absent"))
      << "the engine's error number and a text that names the symbol";
}

// An engine that cannot make or store the empty value leaves the global as
// it was: the operation that was to empty it reports the failure.
TEST_F(SymbolTest, EmptyingThatTheEngineRefusesIsReported) {
  // Pairs a global with one engine call needed to empty it: first making the empty value, then
  // storing it, for each of the two types.
  struct Case {
    const char *global;
    vt::EngineFunction failing;
  };
  const Case cases[] = {{"m", vt::EngineFunction::GAUSS_MatrixAlias},
                        {"m", vt::EngineFunction::GAUSS_MoveMatrixToGlobal},
                        {"s", vt::EngineFunction::GAUSS_String},
                        {"s", vt::EngineFunction::GAUSS_CopyStringToGlobal}};
  struct Operation {
    const char *caller;
    // Wraps operations of different signatures behind one pointer. The lambdas fix the other
    // arguments, with flag 0 where the operation can also copy.
    int (*call)(const char *global);
    bool emptiesMatrices;  // a moved matrix argument is taken out whole instead
  };
  const Operation operations[] = {
      {"ge_GlobalClear", [](const char *global) { return ge_GlobalClear(global); }, true},
      {"ge_GlobalToGlobal",
       [](const char *global) { return ge_GlobalToGlobal(2, "moved", 1, global, 0); }, true},
      {"ge_GlobalToArg", [](const char *global) { return ge_GlobalToArg(1, 0, 1, global, 0); },
       false}};
  const double value = 3;
  for (const Operation &operation : operations) {
    for (const Case &c : cases) {
      // Leaves ten combinations: four for each of the first two operations and two for the last.
      if (!operation.emptiesMatrices && c.global[0] == 'm') continue;
      // Stored afresh in each round, because an earlier round may have changed the globals, and
      // before the fake exists, so that these puts cannot use up the planned failure.
      ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
      ASSERT_EQ(ge_StrPut("s", "abc"), 0);
      vt::EngineFake engine;
      vt::EngineFailures failures(engine);
      failures.FailAt(c.failing, 1, false, 41);
      EXPECT_EQ(operation.call(c.global), 1) << operation.caller << ", " << vt::NameOf(c.failing);
      EXPECT_EQ(TakeErrorText(), vt::EngineError(41, operation.caller, vt::EngineErrorText(41)))
          << vt::NameOf(c.failing);
      // Proves that the chosen engine function was really reached; an error from elsewhere would
      // leave this at 0.
      EXPECT_EQ(failures.failed(), 1);
    }
  }
}

TEST_F(SymbolTest, GlobalToGlobalRefusesOneWorkspaceTwice) {
  ASSERT_EQ(ge_StrPut("s", "x"), 0);
  // The ids are compared after 0 has been resolved to the current workspace 1, so the pair 0 and 1
  // is refused as well.
  for (auto ids : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
    EXPECT_EQ(ge_GlobalToGlobal(ids.first, "other", ids.second, "s", 1), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_GlobalToGlobal", "Workspaces cannot be the same"));
  }
  // Workspace 3 was never created, so the id check fails first and reports under its own name.
  EXPECT_EQ(ge_GlobalToGlobal(3, "s", 1, "s", 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckWorkspaceID", "WS not yet created"));
}

TEST_F(SymbolTest, GlobalToGlobalCopiesOrMovesAndEmptiesTheSource) {
  PutStringArray("sa");
  ASSERT_EQ(ge_GlobalToGlobal(2, "copy", 0, "sa", 1), 0);
  EXPECT_EQ(TypeIn(1, "sa"), 15) << "a copy leaves the source";
  EXPECT_EQ(TypeIn(2, "copy"), 15);

  // The copy above left "sa" intact, so the same global can now be moved.
  ASSERT_EQ(ge_GlobalToGlobal(2, "moved", 1, "sa", 0), 0);
  EXPECT_EQ(TypeIn(2, "moved"), 15);
  EXPECT_EQ(TypeIn(1, "sa"), 13) << "a moved string array leaves the empty string";
  EXPECT_EQ(StringGlobal("sa"), "");

  EXPECT_EQ(ge_GlobalToGlobal(2, "x", 1, "absent", 1), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_GlobalToGlobal:"), std::string::npos);
}

TEST_F(SymbolTest, GlobalToArgMovesMatricesUnlessOneAndCopiesStringsUnlessZero) {
  const double value = 8;
  ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
  ASSERT_EQ(ge_StrPut("s", "kept"), 0);
  // Flag 2 is neither copy (1) nor move (0), and the two types read it differently: a matrix moves
  // unless the flag is 1, a string is copied unless it is 0.
  ASSERT_EQ(ge_GlobalToArg(0, 0, 0, "m", 2), 0);
  ASSERT_EQ(ge_GlobalToArg(1, 2, 1, "s", 2), 0);
  EXPECT_EQ(ArgumentValues(Input(1), 1), std::vector<double>{8});
  EXPECT_EQ(ArgumentString(Input(1), 2), "kept");
  int rows = -1, cols = -1;
  ASSERT_EQ(ge_MatSize("m", &rows, &cols), 0);
  EXPECT_EQ(rows * cols, 0) << "flag 2 moved the matrix";
  EXPECT_EQ(StringGlobal("s"), "kept") << "flag 2 copied the string";

  ASSERT_EQ(ge_GlobalToArg(1, 0, 1, "s", 0), 0);
  EXPECT_EQ(StringGlobal("s"), "") << "flag 0 moves it";
  // The list holds three arguments by now, so 4 would append and 9 is out of range.
  EXPECT_EQ(ge_GlobalToArg(1, 9, 1, "s", 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_GlobalToArg", "Invalid argument"));
  EXPECT_EQ(ge_GlobalToArg(1, 0, 1, "absent", 1), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_GlobalToArg: Symbol not found:"), std::string::npos);
}

TEST_F(SymbolTest, ArgToArgAppendsAndCopiesOrMovesTheResult) {
  ASSERT_EQ(ge_CreateArgList(2), 0);
  AddResultString(2, "result");
  ASSERT_EQ(ge_StrPutArg(1, 0, "input"), 0);
  // The arguments are target list and index, source list and number, then the flag. List 1 holds
  // one input, so index 2 is the next free place.
  ASSERT_EQ(ge_ArgToArg(1, 2, 2, 1, 1), 0) << "count + 1 appends";
  EXPECT_EQ(ArgumentString(Input(1), 2), "result");
  char buffer[16];
  EXPECT_EQ(ge_StrGetArg(2, 1, buffer), 0) << "a copy leaves the source readable";
  EXPECT_STREQ(buffer, "result");

  AddResultMatrix(2, 1, 1, {4});
  // Index 1 exists, so the matrix replaces "input" even though the type differs.
  ASSERT_EQ(ge_ArgToArg(1, 1, 2, 2, 0), 0);
  EXPECT_EQ(ArgumentValues(Input(1), 1), std::vector<double>{4});
  // The moved result leaves an empty slot of type 0 and the list does not close up, so the numbers
  // of other results stay valid.
  EXPECT_EQ(ArgumentType(Results(2), 2), 0) << "moved out";

  EXPECT_EQ(ge_ArgToArg(1, 0, 2, 7, 1), 1) << "a number the source does not hold";
  EXPECT_NE(TakeErrorText().find("called by ge_ArgToArg:"), std::string::npos);
  // The target holds two arguments, so 3 is the highest index it accepts.
  EXPECT_EQ(ge_ArgToArg(1, 5, 2, 1, 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ArgToArg", "Invalid argument"));
}

TEST_F(SymbolTest, ArgToGlobalTakesNoDefaultList) {
  AddResultMatrix(1, 1, 2, {1, 2});
  AddResultString(1, "text");
  // Other calls take list 0 as the current list, but here the id itself is refused, even though
  // list 1 is current.
  EXPECT_EQ(ge_ArgToGlobal(0, "m", 0, 1, 1), 1) << "list 0 with list 1 current";
  EXPECT_EQ(TakeErrorText(), OwnError("ge_CheckArglistID", "Invalid AL ID"));
  EXPECT_EQ(ge_ArgToGlobal(0, "m", 1, 3, 1), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ArgToGlobal", "Invalid argument"));

  // Gives the cursor a known value, so the check after both transfers can show that reading by
  // number leaves it alone.
  vt::state::SetArgGetIndex(0);
  ASSERT_EQ(ge_ArgToGlobal(2, "m", 1, 1, 1), 0);
  // Workspace 0 is accepted, unlike list 0, and means workspace 1, where the text is looked up
  // below.
  ASSERT_EQ(ge_ArgToGlobal(0, "s", 1, 2, 0), 0);
  EXPECT_EQ(ArgumentType(Results(1), 1), 6) << "copied";
  EXPECT_EQ(ArgumentType(Results(1), 2), 0) << "moved";
  EXPECT_EQ(TypeIn(2, "m"), 6);
  EXPECT_EQ(StringGlobal("s"), "text");
  EXPECT_EQ(Cursor(), 0) << "the cursor is neither used nor changed";
  // Slot 2 still exists after the move, so the refusal concerns its type and not its number.
  EXPECT_EQ(ge_ArgToGlobal(0, "again", 1, 2, 1), 1) << "moved out: no value left";
  EXPECT_EQ(TakeErrorText(), OwnError("ge_ArgToGlobal", "Invalid type"));
}

TEST_F(SymbolTest, EngineRefusalsNameTheFailingStep) {
  const double value = 1;
  ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
  ASSERT_EQ(ge_StrPut("s", "x"), 0);
  PutStringArray("sa");
  vt::EngineFake engine;
  engine.overrides.GAUSS_GetMatrixAndClear =
      [](GAUSS_Workspace *, const char *) -> GAUSS_Matrix_t * { return nullptr; };
  engine.overrides.GAUSS_GetMatrixInfo = [](GAUSS_Workspace *, GAUSS_MatrixInfo_t *, const char *) {
    return 1;
  };
  // A move takes over the array even when it fails, so the override frees it before returning the
  // error; otherwise the array would leak.
  engine.overrides.GAUSS_MoveStringArrayToArg = [](GAUSS_ArgList_t *, GAUSS_StringArray_t *a, int) {
    GAUSS_FreeStringArray(a);
    return 1;
  };
  engine.overrides.GAUSS_CopyArgToString = [](GAUSS_ArgList_t *, int) -> GAUSS_String_t * {
    return nullptr;
  };
  EXPECT_EQ(ge_GlobalToArg(1, 0, 1, "m", 0), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_GetMatrixAndClear:"), std::string::npos);
  // Null outputs do not cut the call short: it still has to reach the matrix query and report its
  // failure.
  EXPECT_EQ(ge_SymGet("m", nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_SymGet: MatrixInfo:"), std::string::npos);
  // Flag 1 spares the global, yet the last step is still a move into the list, so the override is
  // hit.
  EXPECT_EQ(ge_GlobalToArg(1, 0, 1, "sa", 1), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_GlobalPutArg:"), std::string::npos);
  AddResultString(1, "r");
  // The count is the number of the result just added, whatever the list held before.
  EXPECT_EQ(ge_ArgToGlobal(1, "g", 1, Results(1)->count, 1), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_ArgToString:"), std::string::npos);
}

}  // namespace
