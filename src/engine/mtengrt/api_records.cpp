// Exported functions: making and freeing records.
#include <cstring>

#include "api_guard.h"
#include "checked_size.h"
#include "errors.h"
#include "gauss_api.h"
#include "records.h"

using mtengrt::Fail;
using mtengrt::Guard;

namespace {

// The free functions return nothing, so a refused pointer is reported through the calling thread's
// error number. Null is skipped first and leaves that number as it was.
template <typename Record>
void FreeIfEngineRecord(Record *record) {
  if (record == nullptr) return;
  // A pointer that is not an engine record is left alone: freeing memory
  // the engine did not allocate would corrupt the caller's heap.
  if (!mtengrt::FreeRecord(record)) mtengrt::SetThreadError(mtengrt::kInvalidRecord);
}

}  // namespace

extern "C" {

GAUSS_Matrix_t *GAUSS_Matrix(int rows, int cols, const double *values) {
  return Guard<GAUSS_Matrix_t *>(nullptr, [&] {
    // Negative dimensions, or a product above INT_MAX, fail here before anything is allocated.
    // Dimensions 0 by 5 give a count of 0, and null `values` is then accepted.
    const int count = mtengrt::ElementCount(rows, cols);
    if (count > 0 && values == nullptr) Fail(mtengrt::kNullArgument);
    mtengrt::MatrixRecord record = mtengrt::NewMatrixRecord(rows, cols);
    if (count > 0) std::memcpy(record->values, values, sizeof(double) * count);
    // Ownership passes to the caller here, who gives the record back with GAUSS_FreeMatrix.
    return record.release();
  });
}

GAUSS_Matrix_t *GAUSS_MatrixAlias(int rows, int cols, double *values) {
  return Guard<GAUSS_Matrix_t *>(
      nullptr, [&] { return mtengrt::NewMatrixAlias(rows, cols, values).release(); });
}

GAUSS_String_t *GAUSS_String(const char *text) {
  return Guard<GAUSS_String_t *>(nullptr, [&] {
    // strlen must not see null, so this check comes first. The length passed on leaves out the
    // terminator: "abc" gives 3.
    if (text == nullptr) Fail(mtengrt::kNullArgument);
    return mtengrt::NewStringRecord(text, std::strlen(text)).release();
  });
}

GAUSS_StringArray_t *GAUSS_StringArray(int rows, int cols, char **texts) {
  return Guard<GAUSS_StringArray_t *>(
      nullptr, [&] { return mtengrt::NewStringArrayRecord(rows, cols, texts).release(); });
}

void GAUSS_FreeMatrix(GAUSS_Matrix_t *matrix) { FreeIfEngineRecord(matrix); }

void GAUSS_FreeString(GAUSS_String_t *string) { FreeIfEngineRecord(string); }

void GAUSS_FreeStringArray(GAUSS_StringArray_t *array) { FreeIfEngineRecord(array); }

}  // extern "C"
