// Globals: round trips of the three types, names, replacement, the failures
// of every getter, copies between workspaces, and the moves that hand
// storage over without copying it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mtengrt/names.h"
#include "text_util.h"

namespace enginetest {
namespace {

using Globals = EngineTest;

TEST_F(Globals, MatrixRoundTripGivesFreshCopies) {
  PutMatrix("x", 2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "x"), GAUSS_TYPE_MATRIX);

  // The fields start at -1, so one that the call leaves unwritten fails its check.
  GAUSS_MatrixInfo_t info = {-1, -1, -1};
  ASSERT_EQ(GAUSS_GetMatrixInfo(ws_, &info, "x"), 0);
  EXPECT_EQ(info.rows, 2);
  EXPECT_EQ(info.cols, 3);
  EXPECT_EQ(info.attr, 0);

  // Both copies are alive at the same time, so different pointers below mean separate storage and
  // not a freed block used again.
  Matrix first(GAUSS_GetMatrix(ws_, "x"));
  Matrix second(GAUSS_GetMatrix(ws_, "x"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ValuesOf(*first), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_NE(first->values, second->values);
  first->values[0] = 99;  // the caller's copy: the global does not change
  Matrix third(GAUSS_GetMatrix(ws_, "x"));
  EXPECT_EQ(third->values[0], 1);
}

TEST_F(Globals, StringRoundTripByMoveAndByCopy) {
  PutString("s", "abc");
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "s"), GAUSS_TYPE_STRING);
  String got(GAUSS_GetString(ws_, "s"));
  ASSERT_NE(got, nullptr);
  // The size counts the terminator: three characters and one zero byte.
  EXPECT_EQ(got->size, 4);
  EXPECT_STREQ(got->text, "abc");

  // A copied string leaves the caller's record the caller's.
  String mine(GAUSS_String("kept"));
  // The record is passed with get(), not release(): `mine` still owns it and frees it, unlike the
  // record PutString moves.
  ASSERT_EQ(GAUSS_CopyStringToGlobal(ws_, mine.get(), "t"), 0);
  EXPECT_STREQ(mine->text, "kept");
  String copy(GAUSS_GetString(ws_, "t"));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->text, "kept");
  EXPECT_NE(copy->text, mine->text);
}

TEST_F(Globals, StringArrayRoundTripKeepsTheLayout) {
  ASSERT_EQ(GAUSS_MoveStringArrayToGlobal(
                ws_, MakeStringArray(2, 2, {"w", "xy", "", "z"}).release(), "sa"),
            0);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "sa"), GAUSS_TYPE_STRING_ARRAY);
  StringArray got(GAUSS_GetStringArray(ws_, "sa"));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->rows, 2);
  EXPECT_EQ(got->cols, 2);
  // The pool holds each text with its terminator: 2 + 3 + 1 + 2 = 8 bytes. The element lengths
  // leave the terminator out, or the texts read by ElementsOf would not compare equal.
  EXPECT_EQ(got->size, 8);
  // The pool starts directly after the table of four elements.
  EXPECT_EQ(got->poolOffset, 4 * static_cast<int>(sizeof(GAUSS_StringElement_t)));
  EXPECT_EQ(ElementsOf(*got), (std::vector<std::string>{"w", "xy", "", "z"}));
}

TEST_F(Globals, NamesIgnoreCaseAndAStoreReplacesAcrossTypes) {
  PutMatrix("MyVar", 1, 1, {7});
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "myvar"), GAUSS_TYPE_MATRIX);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "MYVAR"), GAUSS_TYPE_MATRIX);
  PutString("mYvAr", "now a string");
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "MyVar"), GAUSS_TYPE_STRING);
  // The string took the place of the matrix under the one shared name, so the matrix getter
  // reports a wrong type and not an undefined symbol.
  EXPECT_EQ(GAUSS_GetMatrix(ws_, "myvar"), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kWrongSymbolType);
}

TEST_F(Globals, GettersFailForAbsentWrongTypeNullNameAndUnknownWorkspace) {
  PutMatrix("m", 1, 1, {1});
  PutString("s", "text");
  // Only the old handle value is used from here on; each call given it has to recognise that it no
  // longer names a workspace.
  GAUSS_Workspace *freed = GAUSS_CreateWorkspace("freed");
  GAUSS_FreeWorkspace(freed);

  // `fails` makes the call and tells whether it failed. A record returned against expectation goes
  // straight into an owner, so it is freed even when the test fails.
  struct Getter {
    const char *label;
    const char *wrongTypeName;  // a global of another type
    std::function<bool(GAUSS_Workspace *, const char *)> fails;
  };
  GAUSS_MatrixInfo_t info;
  const std::vector<Getter> getters = {
      {"GetMatrix", "s", [](auto w, auto n) { return Matrix(GAUSS_GetMatrix(w, n)) == nullptr; }},
      {"GetMatrixAndClear", "s",
       [](auto w, auto n) { return Matrix(GAUSS_GetMatrixAndClear(w, n)) == nullptr; }},
      {"GetMatrixInfo", "s", [&](auto w, auto n) { return GAUSS_GetMatrixInfo(w, &info, n) != 0; }},
      {"GetString", "m", [](auto w, auto n) { return String(GAUSS_GetString(w, n)) == nullptr; }},
      {"GetStringArray", "m",
       [](auto w, auto n) { return StringArray(GAUSS_GetStringArray(w, n)) == nullptr; }},
  };
  // A null name here means "use the getter's own wrong-type name", which is why passing a real
  // null name is tested apart, after the inner loop.
  struct Situation {
    const char *label;
    GAUSS_Workspace *workspace;
    const char *name;  // null: the getter's wrong-type name
    int error;
  };
  const std::vector<Situation> situations = {
      {"absent", ws_, "nothing", mtengrt::kUndefinedSymbol},
      {"wrong type", ws_, nullptr, mtengrt::kWrongSymbolType},
      {"empty name", ws_, "", mtengrt::kInvalidName},
      {"unknown workspace", freed, "m", mtengrt::kUnknownWorkspace},
      {"null workspace", nullptr, "m", mtengrt::kUnknownWorkspace},
  };
  for (const Getter &g : getters) {
    for (const Situation &s : situations) {
      SCOPED_TRACE(testing::Message() << g.label << ", " << s.label);
      // Reset before each call, so that the number read afterwards comes from this getter and not
      // from the one before.
      GAUSS_SetError(0);
      EXPECT_TRUE(g.fails(s.workspace, s.name != nullptr ? s.name : g.wrongTypeName));
      EXPECT_EQ(GAUSS_GetError(), s.error);
      // The text includes the name that failed, so it is asked for right after the failure, before
      // another call can fail with a different name.
      if (s.error == mtengrt::kUndefinedSymbol) {
        char text[GAUSS_ERROR_TEXT_SIZE];
        EXPECT_STREQ(GAUSS_ErrorText(text, s.error), "Undefined symbol: nothing");
      }
    }
    SCOPED_TRACE(g.label);
    GAUSS_SetError(0);
    EXPECT_TRUE(g.fails(ws_, nullptr));
    EXPECT_EQ(GAUSS_GetError(), mtengrt::kNullArgument);
  }
  // The failed GetMatrixAndClear left the string alone.
  String s(GAUSS_GetString(ws_, "s"));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text, "text");
}

// An absent name is the answer 0 and leaves the error that names it, which
// a caller reporting the absence shows.
TEST_F(Globals, SymbolTypeIsZeroForAbsentNamesAndTheErrorNamesThem) {
  GAUSS_SetError(0);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "nothing"), GAUSS_TYPE_NONE);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUndefinedSymbol);
  char text[GAUSS_ERROR_TEXT_SIZE];
  EXPECT_STREQ(GAUSS_ErrorText(text, GAUSS_GetError()), "Undefined symbol: nothing");
  GAUSS_Workspace *freed = GAUSS_CreateWorkspace("freed");
  GAUSS_FreeWorkspace(freed);
  // The result is the same as for an absent name; only the error number tells the two apart.
  EXPECT_EQ(GAUSS_GetSymbolType(freed, "x"), GAUSS_TYPE_NONE);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUnknownWorkspace);
}

TEST_F(Globals, MovedMatrixIsAdoptedAndHandedBackWithoutCopies) {
  Matrix fresh = MakeMatrix(1000, 1000, std::vector<double>(1000 * 1000, 2.5));
  // Read before release(), which leaves `fresh` null. Afterwards the pointer serves only for
  // comparison, as the engine owns the storage.
  const double *storage = fresh->values;
  ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, fresh.release(), "big"), 0);

  Matrix taken(GAUSS_GetMatrixAndClear(ws_, "big"));
  ASSERT_NE(taken, nullptr);
  // The same address after both moves shows that neither storing nor taking the matrix copied its
  // million elements.
  EXPECT_EQ(taken->values, storage);
  EXPECT_EQ(taken->rows, 1000);
  EXPECT_EQ(taken->values[999999], 2.5);

  // The global stays, as an empty matrix.
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "big"), GAUSS_TYPE_MATRIX);
  // Clearing empties the global to 0 x 0 instead of removing the name, so later readers find a
  // matrix and no undefined symbol.
  GAUSS_MatrixInfo_t info;
  ASSERT_EQ(GAUSS_GetMatrixInfo(ws_, &info, "big"), 0);
  EXPECT_EQ(info.rows, 0);
  EXPECT_EQ(info.cols, 0);
}

TEST_F(Globals, GetMatrixAndClearCopiesStorageThatAnotherGlobalShares) {
  Matrix fresh = MakeMatrix(2, 2, {1, 2, 3, 4});
  const double *storage = fresh->values;
  ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, fresh.release(), "a"), 0);
  // After this copy both names refer to the storage that was moved in.
  ASSERT_EQ(GAUSS_CopyGlobal(ws_, "b", ws_, "a"), 0);

  Matrix taken(GAUSS_GetMatrixAndClear(ws_, "a"));
  ASSERT_NE(taken, nullptr);
  // b still needs the shared storage, so the caller has to get its own. Handing over the original
  // would let the write below change b.
  EXPECT_NE(taken->values, storage);
  taken->values[0] = 100;
  Matrix b(GAUSS_GetMatrix(ws_, "b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ValuesOf(*b), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(Globals, MovingAnAliasCopiesTheCallersValues) {
  std::vector<double> mine = {1, 2, 3, 4};
  // An alias refers to the caller's array, which the caller may change or free later, so this move
  // has to copy where a move of an ordinary matrix adopts.
  ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, GAUSS_MatrixAlias(2, 2, mine.data()), "x"), 0);
  // Changed after the move: a global that still referred to the array would read 99.
  mine[0] = 99;
  Matrix got(GAUSS_GetMatrix(ws_, "x"));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(ValuesOf(*got), (std::vector<double>{1, 2, 3, 4}));
  // The empty alias is how a caller clears a matrix global.
  ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, GAUSS_MatrixAlias(0, 0, nullptr), "x"), 0);
  GAUSS_MatrixInfo_t info;
  ASSERT_EQ(GAUSS_GetMatrixInfo(ws_, &info, "x"), 0);
  // The product is 0 when either dimension is, so the check asks for an empty matrix without
  // fixing its shape.
  EXPECT_EQ(info.rows * info.cols, 0);
}

TEST_F(Globals, CopyGlobalCopiesEveryTypeBetweenWorkspacesAndOntoItself) {
  GAUSS_Workspace *other = GAUSS_CreateWorkspace("other");
  ASSERT_NE(other, nullptr);
  PutMatrix("m", 1, 2, {1, 2});
  PutString("s", "abc");
  ASSERT_EQ(GAUSS_MoveStringArrayToGlobal(ws_, MakeStringArray(1, 2, {"p", "q"}).release(), "sa"),
            0);

  for (const char *name : {"m", "s", "sa"}) {
    SCOPED_TRACE(name);
    // The copy gets a name of its own, so that the source's name can be checked as absent from the
    // other workspace.
    const std::string copyName = std::string(name) + "_copy";
    ASSERT_EQ(GAUSS_CopyGlobal(other, copyName.c_str(), ws_, name), 0);
    EXPECT_EQ(GAUSS_GetSymbolType(other, copyName.c_str()), GAUSS_GetSymbolType(ws_, name));
    EXPECT_EQ(GAUSS_GetSymbolType(other, name), GAUSS_TYPE_NONE);  // workspaces stay apart
    // Source and target are the same symbol here; releasing the target before reading the source
    // would lose the value.
    ASSERT_EQ(GAUSS_CopyGlobal(ws_, name, ws_, name), 0);
    EXPECT_EQ(GAUSS_GetSymbolType(ws_, name), GAUSS_GetSymbolType(other, copyName.c_str()));
  }
  // The copies are independent of their sources.
  PutMatrix("m", 1, 1, {0});
  // The source is now a 1 x 1 zero, while the copy must still have its two elements.
  Matrix m(GAUSS_GetMatrix(other, "m_copy"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ValuesOf(*m), (std::vector<double>{1, 2}));
  String s(GAUSS_GetString(other, "s_copy"));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text, "abc");
  StringArray sa(GAUSS_GetStringArray(other, "sa_copy"));
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(ElementsOf(*sa), (std::vector<std::string>{"p", "q"}));

  // A copy that fails must not leave an empty target behind, which the type check on y verifies.
  EXPECT_NE(GAUSS_CopyGlobal(other, "y", ws_, "absent"), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUndefinedSymbol);
  EXPECT_EQ(GAUSS_GetSymbolType(other, "y"), GAUSS_TYPE_NONE);
  GAUSS_FreeWorkspace(other);
  // The source is valid this time, so the error can come only from the freed target workspace.
  EXPECT_NE(GAUSS_CopyGlobal(other, "y", ws_, "m"), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUnknownWorkspace);
}

TEST_F(Globals, PutDoubleStoresAOneByOneMatrix) {
  PutString("d", "replaced");
  // The upper-case name reaches the string stored as d and replaces it with a matrix.
  ASSERT_EQ(GAUSS_PutDouble(ws_, -2.25, "D"), 0);
  Matrix d(GAUSS_GetMatrix(ws_, "d"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rows, 1);
  EXPECT_EQ(d->cols, 1);
  EXPECT_EQ(d->values[0], -2.25);
  EXPECT_NE(GAUSS_PutDouble(ws_, 1, nullptr), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kNullArgument);
}

// Every function that stores a global refuses a name no program could use,
// with a text that shows the name and what is wrong with it; a name it
// accepts is one a program reads. The bridge's copy of the rule
// (ge::core::IsEngineName) must agree, keywords apart.
TEST_F(Globals, StoresRefuseNamesThatNoProgramCanUse) {
  // The longest accepted name and one a single character longer test the limit from both sides.
  const std::string longest(mtengrt::kMaxNameLength, 'n');
  const std::string tooLong = longest + "n";
  const char *const notAName = " is not a letter or _ followed by letters, digits and _";
  // `problem` is the expected detail after "Invalid symbol name: ". The name is quoted in it with
  // unprintable bytes as \x and two hex digits, so a newline reads \x0a, and a name over the limit
  // is cut and ends in dots. `keyword` marks the names on which the engine and the bridge differ.
  const struct {
    std::string name;
    std::string problem;  // empty: accepted
    bool keyword;
  } cases[] = {
      {"x", "", false},
      {"_Tmp_2", "", false},
      {longest, "", false},
      {" ", std::string("\" \"") + notAName, false},
      {"1abc", std::string("\"1abc\"") + notAName, false},
      {"a b", std::string("\"a b\"") + notAName, false},
      {"x[1]", std::string("\"x[1]\"") + notAName, false},
      {"a;print 5", std::string("\"a;print 5\"") + notAName, false},
      {"x\n", std::string("\"x\\x0a\"") + notAName, false},
      {"\xff\xfe", std::string("\"\\xff\\xfe\"") + notAName, false},
      {"print", "\"print\" is a keyword", true},
      {"If", "\"If\" is a keyword", true},
      {tooLong, "\"nnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is longer than 255 characters", false},
  };
  // CopyGlobal needs a valid source, so that a failure can only be due to the target name. The
  // value 5 matches the other numeric stores.
  GAUSS_Workspace *other = GAUSS_CreateWorkspace("source");
  ASSERT_EQ(GAUSS_PutDouble(other, 5, "source"), 0);
  struct Store {
    const char *label;
    std::function<int(const char *)> store;
  };
  // Each entry makes a new record per call, because a Move function consumes the one it is given.
  // A numeric store has to stay last: the program run after the loop adds 1 to what the last store
  // left.
  const std::vector<Store> stores = {
      {"MoveMatrixToGlobal",
       [&](auto n) { return GAUSS_MoveMatrixToGlobal(ws_, MakeMatrix(1, 1, {5}).release(), n); }},
      {"MoveStringToGlobal",
       [&](auto n) { return GAUSS_MoveStringToGlobal(ws_, GAUSS_String("s"), n); }},
      {"MoveStringArrayToGlobal",
       [&](auto n) {
         return GAUSS_MoveStringArrayToGlobal(ws_, MakeStringArray(1, 1, {"a"}).release(), n);
       }},
      {"CopyStringToGlobal",
       [&](auto n) {
         String s(GAUSS_String("s"));
         return GAUSS_CopyStringToGlobal(ws_, s.get(), n);
       }},
      {"CopyGlobal", [&](auto n) { return GAUSS_CopyGlobal(ws_, n, other, "source"); }},
      {"PutDouble", [&](auto n) { return GAUSS_PutDouble(ws_, 5, n); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The bridge's rule covers only the form and length of a name, so it accepts "print" and "If"
    // although the engine refuses them.
    EXPECT_EQ(ge::core::IsEngineName(c.name.c_str()), c.problem.empty() || c.keyword);
    for (const Store &s : stores) {
      SCOPED_TRACE(s.label);
      const int status = s.store(c.name.c_str());
      if (c.problem.empty()) {
        EXPECT_EQ(status, 0);
        // An accepted name goes through all the stores in turn, each replacing the value, and
        // often the type, left by the one before.
        continue;
      }
      EXPECT_EQ(status, mtengrt::kInvalidName);
      char text[GAUSS_ERROR_TEXT_SIZE];
      // The text is read before the next call, since that call is given the same bad name and may
      // set an error of its own.
      EXPECT_EQ(GAUSS_ErrorText(text, status), "Invalid symbol name: " + c.problem);
      EXPECT_EQ(GAUSS_GetSymbolType(ws_, c.name.c_str()), GAUSS_TYPE_NONE);
    }
    // A refused name has no stored value for a program to read.
    if (!c.problem.empty()) continue;
    // The last store put 5 there; a program reads it under that name.
    const std::string text = "probe = " + c.name + " + 1;";
    GAUSS_Program *program = GAUSS_CompileString(ws_, text.c_str(), 0, 0);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(GAUSS_Execute(program), 0);
    GAUSS_FreeProgram(program);
    Matrix probe(GAUSS_GetMatrix(ws_, "probe"));
    ASSERT_NE(probe, nullptr);
    // 5 + 1: the program found the value the host stored, under the same spelling.
    EXPECT_EQ(probe->values[0], 6);
  }
  GAUSS_FreeWorkspace(other);
}

// A Move function owns its record from the start: failed moves free it too,
// which the leak checker of the sanitizer build verifies.
TEST_F(Globals, FailedMovesStillTakeTheRecord) {
  GAUSS_Workspace *freed = GAUSS_CreateWorkspace("freed");
  GAUSS_FreeWorkspace(freed);
  struct Failure {
    GAUSS_Workspace *workspace;
    const char *name;
    int error;
  };
  // The three rows fail for different reasons: the workspace, a missing name and a malformed one.
  // The record has to be freed on each of these ways out.
  const std::vector<Failure> failures = {
      {freed, "x", mtengrt::kUnknownWorkspace},
      {ws_, nullptr, mtengrt::kNullArgument},
      {ws_, "", mtengrt::kInvalidName},
  };
  for (const Failure &f : failures) {
    SCOPED_TRACE(f.error);
    // release() leaves the test without an owner, so a record the failed call did not free would
    // be a leak.
    EXPECT_EQ(GAUSS_MoveMatrixToGlobal(f.workspace, MakeMatrix(1, 1, {1}).release(), f.name),
              f.error);
    EXPECT_EQ(GAUSS_MoveStringToGlobal(f.workspace, GAUSS_String("s"), f.name), f.error);
    EXPECT_EQ(
        GAUSS_MoveStringArrayToGlobal(f.workspace, MakeStringArray(1, 1, {"a"}).release(), f.name),
        f.error);
  }
  // With no record to take, the call must report the null argument and must not create x as an
  // empty matrix.
  EXPECT_EQ(GAUSS_MoveMatrixToGlobal(ws_, nullptr, "x"), mtengrt::kNullArgument);
  EXPECT_EQ(GAUSS_GetSymbolType(ws_, "x"), GAUSS_TYPE_NONE);
}

}  // namespace
}  // namespace enginetest
