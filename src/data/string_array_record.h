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

// Unpacks the elements into host memory: their texts one after another
// into block from offset 0, each followed by a zero, and texts[i] pointing
// at element i. REQUIRES: texts holds ElementCount(array) pointers and block
// PackedSize(array) bytes.
void Unpack(const GAUSS_StringArray_t &array, char **texts, char *block);

}  // namespace ge::data

#endif  // VANTREL_DATA_STRING_ARRAY_RECORD_H
