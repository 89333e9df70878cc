// Copying to the clipboard, emptying it, and the text form written into a
// string: result slots, reports, and what the clipboard holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard/clipboard_fixture.h"
#include "support/engine_fake.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Adds to the clipboard in memory and workspace 1 a call that passes a matrix the way engine code
// does.
class CopyTest : public vt::ClipboardTest {
 protected:
  // Copies the rows x cols values through the engine-callable function.
  int CopyMatrix(std::vector<double> values, double rows, double cols, double *slot) {
    // The dimensions go as pointers to doubles. They and the values are this function's own
    // copies, which live until the call has returned.
    return copy_matrix_to_clipboard(slot, values.data(), &rows, &cols);
  }
};

TEST_F(CopyTest, AMatrixGoesOnTheClipboardInItsTextForm) {
  // -1 is neither of the flags, so a slot that was never written shows up.
  double slot = -1;
  ASSERT_EQ(CopyMatrix({1, 2, 3, 4}, 2, 2, &slot), 0);
  EXPECT_EQ(slot, 0.0) << "the slot flags an error";
  ASSERT_TRUE(clipboard.text.has_value());
  // Each number takes at least 16 characters with eight decimals. Tabs stand between columns, and
  // every row, the last included, ends in CR LF.
  EXPECT_EQ(*clipboard.text,
            "      1.00000000\t      2.00000000\r\n"
            "      3.00000000\t      4.00000000\r\n");
  // One owner title means that the copy made exactly one clipboard call.
  EXPECT_EQ(clipboard.owners, "GAUSS;");

  // 1.9 x 3.2 becomes 1 x 3, which the three values fill. Rounding up to two rows would read past
  // their end.
  ASSERT_EQ(CopyMatrix({1, 2, 3}, 1.9, 3.2, &slot), 0) << "dimensions are truncated";
  EXPECT_EQ(*clipboard.text, "      1.00000000\t      2.00000000\t      3.00000000\r\n");
  // 16 is a minimum width: 12345678.50000000 has 17 characters and is written whole, so the
  // columns no longer line up.
  ASSERT_EQ(CopyMatrix({12345678.5, -0.5}, 2, 1, &slot), 0);
  EXPECT_EQ(*clipboard.text, "12345678.50000000\r\n     -0.50000000\r\n");
  ASSERT_EQ(CopyMatrix({}, 0, 3, &slot), 0);
  EXPECT_EQ(*clipboard.text, "") << "no rows: the empty text replaces the old one";
  EXPECT_EQ(TakeErrorText(), "");
}

// Engine code passes raw memory: dimensions that no matrix can have are
// refused before anything is read.
TEST_F(CopyTest, DimensionsNoMatrixCanHaveAreRefused) {
  double slot = -1;
  clipboard.text = "before";
  // Only two values lie behind the pointer while the dimensions claim 1e18, so any reading before
  // the check would run out of the array.
  EXPECT_EQ(CopyMatrix({1, 2}, 1e9, 1e9, &slot), 1);
  EXPECT_EQ(slot, 1.0);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_Copy", "Invalid argument"));
  EXPECT_EQ(*clipboard.text, "before");
}

TEST_F(CopyTest, AStringGoesOnTheClipboardUnchanged) {
  double slot = -1;
  ASSERT_EQ(copy_string_to_clipboard(&slot, "two\r\nlines \"quoted\""), 0);
  EXPECT_EQ(slot, 0.0);
  // Compares the optional itself, so a clipboard without text fails the test instead of being
  // dereferenced.
  EXPECT_EQ(clipboard.text, "two\r\nlines \"quoted\"");
}

TEST_F(CopyTest, ClearingEmptiesTheClipboardUnderEveryName) {
  double slot = -1;
  clipboard.text = "old";
  ASSERT_EQ(clear_clipboard(&slot), 0);
  // The slot works the other way round from the copy functions, where 0 is success. The return
  // value is 0 on success for both.
  EXPECT_EQ(slot, 1.0) << "the slot flags success";
  EXPECT_FALSE(clipboard.text.has_value());
  for (auto clear : {ge_Clear, ClipboardClear, geclear}) {
    // The text is put back for each function, so that each must empty the clipboard itself.
    clipboard.text = "old";
    EXPECT_EQ(clear(), 0);
    EXPECT_FALSE(clipboard.text.has_value());
  }
}

// A clipboard that another program holds open: each function reports, flags
// its slot, and leaves the clipboard as it was.
TEST_F(CopyTest, AClipboardThatCannotBeOpenedIsReported) {
  clipboard.opens = false;
  clipboard.text = "before";
  const struct {
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and bring
    // their own arguments.
    int (*call)(double *slot);
    // The slot expected after the failure: 1 from the copies, 0 from clear_clipboard, and -1 for
    // ge_Clear, which takes no slot and so leaves the starting value.
    double slot;
    std::string report;
  } cases[] = {
      {"matrix",
       [](double *slot) {
         const double values[] = {1, 2}, rows = 1, cols = 2;
         return copy_matrix_to_clipboard(slot, values, &rows, &cols);
       },
       1.0, OwnError("ge_Copy", "Error pasting matrix to clipboard")},
      {"string", [](double *slot) { return copy_string_to_clipboard(slot, "text"); }, 1.0,
       OwnError("ge_Copy", "Error copy text to clipboard")},
      {"clear", [](double *slot) { return clear_clipboard(slot); }, 0.0,
       OwnError("Clear_Clipboard", "Unable to open clipboard")},
      {"ge_Clear", [](double *) { return ge_Clear(); }, -1,
       OwnError("Clear_Clipboard", "Unable to open clipboard")},
  };
  for (const auto &c : cases) {
    double slot = -1;
    EXPECT_EQ(c.call(&slot), 1) << c.what;
    EXPECT_EQ(slot, c.slot) << c.what;
    EXPECT_EQ(TakeErrorText(), c.report) << c.what;
    EXPECT_EQ(clipboard.text, "before") << c.what;
  }
}

TEST_F(CopyTest, CopyTakesAGlobalOfTheCurrentWorkspace) {
  const double values[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(ge_MatPut("m", 2, 3, values), 0);
  ASSERT_EQ(ge_StrPut("s", "a string"), 0);
  const char *texts[] = {"first", "b", "c", "d", "e", "f"};
  // The cast only meets the parameter's type, which is not const.
  ASSERT_EQ(gestrarrayput("sa", 2, 3, const_cast<char **>(texts)), 0);

  // The global was stored as "s" and is asked for as "S": the case of a name does not matter. Of
  // the 2 x 3 string array only "first" is copied.
  const struct {
    const char *name;
    std::string text;
    const char *freeCall;
  } cases[] = {
      {"m",
       "      1.00000000\t      2.00000000\t      3.00000000\r\n"
       "      4.00000000\t      5.00000000\t      6.00000000\r\n",
       "GAUSS_FreeMatrix"},
      {"S", "a string", "GAUSS_FreeString"},
      {"sa", "first", "GAUSS_FreeStringArray"},  // the first element alone
  };
  for (const auto &c : cases) {
    for (auto copy : {ge_Copy, gecopy}) {
      // A fresh fake for each copy starts its call counts anew, so the count of 1 below belongs to
      // this copy alone.
      vt::EngineFake engine;
      // Emptied first, so the text found below cannot be left over from the copy before.
      clipboard.text.reset();
      EXPECT_EQ(copy(c.name), 0) << c.name;
      EXPECT_EQ(clipboard.text, c.text) << c.name;
      EXPECT_EQ(engine.Calls(c.freeCall), 1) << c.name << ": the engine's copy is released";
    }
  }
  EXPECT_EQ(TakeErrorText(), "");
}

TEST_F(CopyTest, CopyOfANameThatHoldsNothingCopyableLeavesTheClipboard) {
  clipboard.text = "before";
  EXPECT_EQ(ge_Copy("absent"), 1);
  EXPECT_NE(TakeErrorText().find("called by ge_Copy:"), std::string::npos);
  EXPECT_EQ(clipboard.text, "before");

  // A symbol of a type without a text form is passed over without a report.
  vt::EngineFake engine;
  // Answers for every name, so "procedure" need not exist in the workspace.
  engine.overrides.GAUSS_GetSymbolType = [](GAUSS_Workspace *, const char *) { return 8; };
  EXPECT_EQ(ge_Copy("procedure"), 0);
  EXPECT_EQ(TakeErrorText(), "");
  EXPECT_EQ(clipboard.text, "before");
}

TEST_F(CopyTest, CopyReportsAGlobalTheEngineDoesNotHandOver) {
  const double value = 1;
  ASSERT_EQ(ge_MatPut("m", 1, 1, &value), 0);
  ASSERT_EQ(ge_StrPut("s", "text"), 0);
  const char *texts[] = {"a"};
  ASSERT_EQ(gestrarrayput("sa", 1, 1, const_cast<char **>(texts)), 0);
  clipboard.text = "before";

  vt::EngineFake engine;
  // Only the getters fail. The symbol types still come from the engine, so each copy takes the
  // path for its type and then receives null.
  engine.overrides.GAUSS_GetMatrix = [](GAUSS_Workspace *, const char *) -> GAUSS_Matrix_t * {
    return nullptr;
  };
  engine.overrides.GAUSS_GetString = [](GAUSS_Workspace *, const char *) -> GAUSS_String_t * {
    return nullptr;
  };
  engine.overrides.GAUSS_GetStringArray =
      [](GAUSS_Workspace *, const char *) -> GAUSS_StringArray_t * { return nullptr; };
  const struct {
    const char *name;
    // The report names the function that fetches the global, not ge_Copy, which the test called.
    const char *caller;
  } cases[] = {{"m", "GetMatrix"}, {"s", "GetString"}, {"sa", "ge_StrArrayGet"}};
  for (const auto &c : cases) {
    EXPECT_EQ(ge_Copy(c.name), 1);
    EXPECT_NE(TakeErrorText().find(std::string("called by ") + c.caller + ":"), std::string::npos)
        << c.name;
  }
  EXPECT_EQ(clipboard.text, "before");
}

// An array without rows or columns is refused, and its copy still released.
TEST_F(CopyTest, CopyRefusesAStringArrayWithoutRowsOrColumns) {
  const char *texts[] = {"a"};
  ASSERT_EQ(gestrarrayput("sa", 1, 1, const_cast<char **>(texts)), 0);
  clipboard.text = "before";
  const struct {
    int rows, cols;
    // Rows are checked before columns, so an array with neither reports the row error.
    const char *text;
  } cases[] = {{0, 1, "Row error"}, {1, 0, "Column error"}, {0, 0, "Row error"}};
  for (const auto &c : cases) {
    vt::EngineFake engine;
    // Static, because the override below captures nothing and can reach only variables with static
    // storage. They are set again for each case.
    static int rows, cols;
    rows = c.rows;
    cols = c.cols;
    engine.overrides.GAUSS_GetStringArray = [](GAUSS_Workspace *ws, const char *name) {
      // Fetches the engine's real array and changes only its counts, so the code under test has a
      // real copy to release, which the count of free calls checks.
      GAUSS_StringArray_t *array = vt::EngineFake::Current().real().GAUSS_GetStringArray(ws, name);
      array->rows = rows;
      array->cols = cols;
      return array;
    };
    EXPECT_EQ(ge_Copy("sa"), 1);
    EXPECT_EQ(TakeErrorText(), OwnError("ge_StrArrayGet", c.text));
    EXPECT_EQ(engine.Calls("GAUSS_FreeStringArray"), 1);
  }
  EXPECT_EQ(clipboard.text, "before");
}

TEST_F(CopyTest, CopyNeedsACurrentWorkspace) {
  // Removes the workspace that SetUp created, which leaves none current.
  ASSERT_EQ(ge_ClearWorkspace(1), 0);
  EXPECT_EQ(ge_Copy("m"), 1);
  EXPECT_NE(TakeErrorText().find("ge_CheckWorkspaceID"), std::string::npos);
  EXPECT_EQ(clipboard.owners, "") << "the clipboard was not touched";
}

// Runs matrix_to_string in the same fixture, whose clipboard also shows that the function leaves
// it alone.
class MatrixToStringTest : public vt::ClipboardTest {
 protected:
  // Runs matrix_to_string on `out` as engine code passes it: a string whose
  // characters are all the room there is.
  int Write(std::string *out, const char *format, std::vector<double> values, double rows,
            double cols, double *result) {
    // Both dimensions go in one array, rows first, unlike the two pointers of
    // copy_matrix_to_clipboard.
    const double dims[] = {rows, cols};
    return matrix_to_string(result, out->data(), format, values.data(), dims);
  }
};

TEST_F(MatrixToStringTest, WritesTheTextFormAndItsLength) {
  std::string out(40, ' ');
  double result = -1;
  ASSERT_EQ(Write(&out, "%16.8f", {1, 2}, 1, 2, &result), 0);
  // 16 + 1 + 16 characters for two numbers and a tab, and 2 for the CR LF: 35 of the 40 there are.
  // The terminator is not counted.
  EXPECT_EQ(result, 35.0);
  EXPECT_STREQ(out.c_str(), "      1.00000000\t      2.00000000\r\n");

  out.assign(10, ' ');
  // 2.5 x 1.99 is truncated to 2 x 1, so only the first two values are used. Each row takes 5
  // characters, "1.0" and CR LF, which makes 10.
  ASSERT_EQ(Write(&out, "%.1f", {1, 2, 3, 4}, 2.5, 1.99, &result), 0) << "2 x 1";
  EXPECT_EQ(result, 10.0);
  EXPECT_EQ(out, "1.0\r\n2.0\r\n") << "10 characters fill the room exactly";

  out.assign(3, ' ');
  // With no rows the length is 0, but a terminator is still written at the start, or the three
  // blanks would remain.
  ASSERT_EQ(Write(&out, "%f", {1}, 0, 1, &result), 0);
  EXPECT_EQ(result, 0.0);
  EXPECT_STREQ(out.c_str(), "");
  EXPECT_EQ(clipboard.owners, "") << "the clipboard is not involved";
}

TEST_F(MatrixToStringTest, RefusesWhatWouldNotFitOrReadArgumentsThatAreNotThere) {
  // The text needs 35 characters, so a room of 34 is one too few. The bad formats get ample room,
  // so that only the format can be the reason: "%s" would take a number for a pointer, and a
  // second conversion or a "*" would read arguments that were never passed.
  const struct {
    const char *format;
    size_t room;
    std::string report;
  } cases[] = {
      {"%16.8f", 34, OwnError("matrix_to_string", "Output buffer too small for the matrix text")},
      {"%16.8f", 0, OwnError("matrix_to_string", "Output buffer too small for the matrix text")},
      {"%s", 100, OwnError("matrix_to_string", "Invalid number format")},
      {"%f and %f", 100, OwnError("matrix_to_string", "Invalid number format")},
      {"%*.*f", 100, OwnError("matrix_to_string", "Invalid number format")},
  };
  for (const auto &c : cases) {
    // The function is given no size, so the room is the run of characters before the terminator.
    // The filler also shows any character written before the refusal.
    std::string out(c.room, '#');
    double result = -1;
    EXPECT_EQ(Write(&out, c.format, {1, 2}, 1, 2, &result), 1) << c.format;
    // A refusal sets 0, which is also the length of an empty text. Only the return value tells the
    // two apart.
    EXPECT_EQ(result, 0.0);
    EXPECT_EQ(out, std::string(c.room, '#')) << "nothing written";
    EXPECT_EQ(TakeErrorText(), c.report) << c.format;
  }
}

}  // namespace
