/*
 * Gives the record gets their three steps: a query that reads the shape of a global or argument, a
 * template that resets the record, and a zero-filled block that the host later owns.
 */
#include "host_records.h"

#include <stdlib.h>

namespace ge::host {

namespace {
// The library-owned contents the templates point at.
double g_nullValue = 0.0;
char g_oneBlank[] = " ";
char g_twoBlanks[] = "  ";
char g_twoBlanksToo[] = "  ";
char *g_nullTexts[2] = {g_oneBlank, g_oneBlank};
}  // namespace

const Mat2DStruct kNullMatrix = {"NullMatrix", 0, 0, 0, &g_nullValue};
const StrStruct kNullStrArray = {"NullStrArray", 0, 0, g_nullTexts, g_twoBlanks};
const StringStruct kNullString = {"NullString", 0, g_twoBlanksToo};

void *NewHostBlock(size_t count, size_t size) {
  // calloc may return null for a zero count or size, which would look like a failed allocation.
  if (count == 0 || size == 0) return calloc(1, 1);
  return calloc(count, size);
}

int QueryGlobal(const char *name, Shape *shape) {
  return ge_SymGet(name, &shape->type, &shape->rows, &shape->cols, &shape->size, &shape->attr);
}

int QueryArgument(int index, Shape *shape) {
  return ge_ArgInfo(0, index, &shape->type, &shape->rows, &shape->cols, &shape->size, &shape->attr);
}

}  // namespace ge::host
