// A workspace and an argument list to move data through, and a stand-in for
// a procedure call that leaves chosen results in a result list.
#ifndef VANTREL_TESTS_DATA_DATA_FIXTURE_H
#define VANTREL_TESTS_DATA_DATA_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "gauss_api.h"
#include "support/bridge_test.h"
#include "support/process_state.h"
#include "vantrel_ge.h"

namespace vt {

class DataTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
    ASSERT_EQ(ge_CreateArgList(1), 0);
  }

  static GAUSS_ArgList_t *Input(int list) { return vt::state::InputList(list); }
  static GAUSS_ArgList_t *Results(int list) { return vt::state::ResultList(list); }

  // Appends results to the result list of `list` and resets the get cursor,
  // as a procedure call leaves them.
  static void AddResultMatrix(int list, int rows, int cols, std::vector<double> values) {
    ASSERT_EQ(GAUSS_MoveMatrixToArg(Results(list), GAUSS_Matrix(rows, cols, values.data()), 0), 0);
    vt::state::SetArgGetIndex(0);
  }
  static void AddResultString(int list, const char *text) {
    ASSERT_EQ(GAUSS_MoveStringToArg(Results(list), GAUSS_String(text), 0), 0);
    vt::state::SetArgGetIndex(0);
  }
  static void AddResultStringArray(int list, int rows, int cols, std::vector<const char *> texts) {
    GAUSS_StringArray_t *array = GAUSS_StringArray(rows, cols, const_cast<char **>(texts.data()));
    ASSERT_EQ(GAUSS_MoveStringArrayToArg(Results(list), array, 0), 0);
    vt::state::SetArgGetIndex(0);
  }

  // The values of a matrix argument of an engine list, by copy.
  static std::vector<double> ArgumentValues(GAUSS_ArgList_t *list, int n) {
    GAUSS_Matrix_t *matrix = GAUSS_CopyArgToMatrix(list, n);
    if (matrix == nullptr) return {};
    std::vector<double> values(matrix->values, matrix->values + matrix->rows * matrix->cols);
    GAUSS_FreeMatrix(matrix);
    return values;
  }
  static std::string ArgumentString(GAUSS_ArgList_t *list, int n) {
    GAUSS_String_t *string = GAUSS_CopyArgToString(list, n);
    if (string == nullptr) return "<none>";
    std::string text = string->text;
    GAUSS_FreeString(string);
    return text;
  }
  static int ArgumentType(GAUSS_ArgList_t *list, int n) { return list->descriptors[n - 1].type; }

  static int Cursor() { return vt::state::ArgGetIndex(); }
};

}  // namespace vt

#endif  // VANTREL_TESTS_DATA_DATA_FIXTURE_H
