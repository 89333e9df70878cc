// What the record entry points share: the template records, the blocks they
// hang into host records, and the queries that size them.
#ifndef VANTREL_HOST_HOST_RECORDS_H
#define VANTREL_HOST_HOST_RECORDS_H

#include <cstddef>

#include "vantrel_ge.h"

namespace ge::host {

// The templates copied over a host record before a get fills it.
extern const Mat2DStruct kNullMatrix;
extern const StrStruct kNullStrArray;
extern const StringStruct kNullString;

// A new zero-filled block of `count` elements of `size` bytes, handed to the
// host (RecordFree gives it back). At least one byte is allocated, so that
// an empty result still has a block.
void *NewHostBlock(size_t count, size_t size);

// The shape of what a get fetches.
struct Shape {
  int type = 0;
  int rows = 0;
  int cols = 0;
  int size = 0;
  int attr = 0;
};

// Global `name` of the current workspace, or argument `index` of the
// current result list. 0, or 1 after the query's report.
int QueryGlobal(const char *name, Shape *shape);
int QueryArgument(int index, Shape *shape);

}  // namespace ge::host

#endif  // VANTREL_HOST_HOST_RECORDS_H
