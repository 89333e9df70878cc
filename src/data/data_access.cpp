/*
 * Turns the ids, indexes and dimensions a host passes into engine handles, argument numbers and
 * element positions, reporting most refusals on the spot. Id 0 stands for the current workspace or
 * list kept in g_core, which also holds the get cursor. Callers check the id first, then resolve
 * the index, and only then read a descriptor.
 */
#include "data_access.h"

#include <cstdint>
#include <limits>

#include "errors.h"
#include "registries.h"

namespace ge::data {

GAUSS_Workspace *CheckedWorkspace(int id) {
  if (id == 0) id = core::g_core.currentWorkspace;
  if (ge_CheckWorkspaceID(id) != 0) return nullptr;
  return core::Workspace(id).handle;
}

core::ArgListSlot *CheckedArgList(int id) {
  if (id == 0) id = core::g_core.currentArgList;
  if (ge_CheckArglistID(id) != 0) return nullptr;
  return &core::ArgList(id);
}

bool MapPutIndex(const GAUSS_ArgList_t *input, int index, int *engineNumber) {
  int count = input->count;
  // With 3 arguments held, 0 and 4 append, 1 to 3 replace, and 5 or -1 is refused. The test
  // against the largest int keeps count + 1 from overflowing.
  if (index == 0 || (count < std::numeric_limits<int>::max() && index == count + 1)) {
    *engineNumber = 0;
    return true;
  }
  if (index >= 1 && index <= count) {
    *engineNumber = index;
    return true;
  }
  return false;
}

int ResolveGetIndex(int index) {
  // With the cursor at 2, index 0 gives 3 and the next index 0 gives 4, even if argument 3 is then
  // refused.
  if (index == 0) index = core::g_core.argGetIndex + 1;
  core::g_core.argGetIndex = index;
  return index;
}

bool HoldsArgument(const GAUSS_ArgList_t *list, int n) { return n >= 1 && n <= list->count; }

const GAUSS_ArgDescriptor_t &Descriptor(const GAUSS_ArgList_t *list, int n) {
  // Arguments count from 1 and the array from 0; n is not checked here, so HoldsArgument must have
  // passed.
  return list->descriptors[n - 1];
}

const GAUSS_ArgDescriptor_t *ResultArgument(const GAUSS_ArgList_t *results, int index, int type,
                                            const char *indexCaller, const char *typeCaller) {
  if (!HoldsArgument(results, index)) {
    ReportInvalidArgument(indexCaller);
    return nullptr;
  }
  const GAUSS_ArgDescriptor_t &descriptor = Descriptor(results, index);
  if (descriptor.type != type) {
    ge_ReportError(0, typeCaller, "Invalid argument type");
    return nullptr;
  }
  return &descriptor;
}

bool ValidDimensions(int rows, int cols) {
  if (rows < 0 || cols < 0) return false;
  // Multiplied in 64 bits, since 65536 x 65536 would not fit an int. 46340 x 46340 passes; 46341 x
  // 46341 is refused.
  int64_t elements = static_cast<int64_t>(rows) * cols;
  return elements <= std::numeric_limits<int32_t>::max();
}

bool ValidHostBlock(int rows, int cols, const void *values) {
  return ValidDimensions(rows, cols) && (values != nullptr || rows == 0 || cols == 0);
}

// Elements lie row by row: in an array with 4 columns, row 2, column 3 is element 1 * 4 + 2 = 6.
// An array without a table is refused as a row error.
int LocateElement(const GAUSS_StringArray_t &array, const char *caller, int row, int col,
                  size_t *element) {
  if (array.table == nullptr || row < 1 || row > array.rows) {
    return ge_ReportError(0, caller, "Row error");
  }
  if (col < 1 || col > array.cols) return ge_ReportError(0, caller, "Column error");
  *element =
      static_cast<size_t>(row - 1) * static_cast<size_t>(array.cols) + static_cast<size_t>(col - 1);
  return 0;
}

int ReportInvalidArgument(const char *caller) {
  return ge_ReportError(0, caller, "Invalid argument");
}

}  // namespace ge::data
