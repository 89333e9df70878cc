// Reading the engine's string-array records without ever reaching outside
// the block the engine handed over.
#ifndef VANTREL_DATA_STRING_ARRAY_RECORD_H
#define VANTREL_DATA_STRING_ARRAY_RECORD_H

#include <cstddef>

#include "gauss_api.h"

namespace ge::data {

// rows x cols, 0 when either is 0 or less.
size_t ElementCount(const GAUSS_StringArray_t &array);

// The text of element i (counted from 0, below ElementCount) and its number
// of characters, bounded by the record's pool: an element whose offset lies
// outside the pool reads as the empty text.
const char *ElementText(const GAUSS_StringArray_t &array, size_t i, size_t *length);

// The packed size: the sum over the elements of characters + 1.
size_t PackedSize(const GAUSS_StringArray_t &array);

}  // namespace ge::data

#endif  // VANTREL_DATA_STRING_ARRAY_RECORD_H
