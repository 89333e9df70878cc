// Matrices and scalars between host memory and globals or argument lists.
#include <string.h>

#include <cstdint>

#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;
using ge::data::ReportInvalidArgument;

namespace {

// A dimension of zero or less counts as no elements, so a negative one never reaches the
// conversion to size_t, where it would become huge.
size_t ElementCount(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<size_t>(rows) * static_cast<size_t>(cols);
}

// Copies rows x cols values of a record the caller owns, then releases it.
void CopyOutAndFree(GAUSS_Matrix_t *matrix, double *data) {
  // The count comes from the record itself, so the host's memory must have room for that many
  // doubles; no capacity is passed in.
  size_t count = ElementCount(matrix->rows, matrix->cols);
  if (count > 0 && data != nullptr) memcpy(data, matrix->values, count * sizeof(double));
  engine::GAUSS_FreeMatrix(matrix);
}

}  // namespace

GE_API(int) ge_MatPut(const char *name, int rows, int cols, const double *data) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  // Null data passes when either dimension is 0, so an empty matrix can be put without any memory.
  if (!ge::data::ValidHostBlock(rows, cols, data)) {
    return ReportInvalidArgument("ge_MatPut");
  }
  GAUSS_Matrix_t *matrix = engine::GAUSS_Matrix(rows, cols, data);
  // The move is tried only when the record was created; either failure has been recorded by the
  // engine, so both share one report.
  if (matrix == nullptr || engine::GAUSS_MoveMatrixToGlobal(workspace, matrix, name) != 0) {
    return ge_ReportEngineError("ge_MatPut");
  }
  return 0;
}

GE_API(int) ge_MatPutArg(int list, int index, int rows, int cols, const double *data) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  int number = 0;
  // The index is mapped before the matrix is built, so a wrong one costs no engine record. The
  // number is 0 for an append, otherwise the argument to replace.
  if (!ge::data::MapPutIndex(slot->inputList, index, &number)) {
    return ReportInvalidArgument("ge_MatPutArg");
  }
  if (!ge::data::ValidHostBlock(rows, cols, data)) {
    return ReportInvalidArgument("ge_MatPutArg");
  }
  GAUSS_Matrix_t *matrix = engine::GAUSS_Matrix(rows, cols, data);
  if (matrix == nullptr || engine::GAUSS_MoveMatrixToArg(slot->inputList, matrix, number) != 0) {
    return ge_ReportEngineError("ge_MatPutArg");
  }
  return 0;
}

GE_API(int) ge_MatSize(const char *name, int *rows, int *cols) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  // The engine hands over a whole matrix record even though just its dimensions are wanted, so it
  // must be freed before returning.
  GAUSS_Matrix_t *matrix = engine::GAUSS_GetMatrix(workspace, name);
  if (matrix == nullptr) return ge_ReportEngineError("ge_MatSize");
  if (rows != nullptr) *rows = matrix->rows;
  if (cols != nullptr) *cols = matrix->cols;
  engine::GAUSS_FreeMatrix(matrix);
  return 0;
}

GE_API(int) ge_MatGet(const char *name, double *data) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_Matrix_t *matrix = engine::GAUSS_GetMatrix(workspace, name);
  if (matrix == nullptr) return ge_ReportEngineError("ge_MatGet");
  // Without host memory only an empty matrix can be fetched; otherwise the record is freed here,
  // because CopyOutAndFree is not reached.
  if (data == nullptr && ElementCount(matrix->rows, matrix->cols) > 0) {
    engine::GAUSS_FreeMatrix(matrix);
    return ReportInvalidArgument("ge_MatGet");
  }
  CopyOutAndFree(matrix, data);
  return 0;
}

GE_API(int) ge_MatGetArg(int list, int index, double *data) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  // The cursor moves before any test, so a call refused below has still advanced it. With the
  // cursor at 0, index 0 asks for argument 1 and the next index 0 for argument 2.
  index = ge::data::ResolveGetIndex(index);
  const GAUSS_ArgDescriptor_t *descriptor = ge::data::ResultArgument(
      slot->resultList, index, GAUSS_TYPE_MATRIX, "ge_MatGetArg", "ge_MatGetArg");
  if (descriptor == nullptr) return 1;
  // Checked before the matrix leaves the list, so that a refusal loses nothing.
  if (data == nullptr && ElementCount(descriptor->rows, descriptor->cols) > 0) {
    return ReportInvalidArgument("ge_MatGetArg");
  }
  // Success takes the argument out of the result list and makes this function the owner of the
  // record, which CopyOutAndFree then releases.
  GAUSS_Matrix_t *matrix = engine::GAUSS_MoveArgToMatrix(slot->resultList, index);
  if (matrix == nullptr) return ge_ReportEngineError("ge_MatGetArg");
  CopyOutAndFree(matrix, data);
  return 0;
}
