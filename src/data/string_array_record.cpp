/*
 * Reads string-array records in which the table holds an offset per element and the texts lie in a
 * shared pool. Sizing and unpacking both go through the same bounded element lookup, so a block
 * sized by the first pass fits what the second one writes.
 */
#include "string_array_record.h"

#include <string.h>

namespace ge::data {

size_t ElementCount(const GAUSS_StringArray_t &array) {
  if (array.rows <= 0 || array.cols <= 0 || array.table == nullptr) return 0;
  return static_cast<size_t>(array.rows) * static_cast<size_t>(array.cols);
}

const char *ElementText(const GAUSS_StringArray_t &array, size_t i, size_t *length) {
  const GAUSS_StringElement_t &element = array.table[i];
  if (array.poolOffset < 0 || array.size <= 0 || element.offset < 0 ||
      element.offset >= array.size) {
    *length = 0;
    return "";
  }
  const char *pool = reinterpret_cast<const char *>(array.table) + array.poolOffset;
  // The scan below stops at the pool's end: size 10 and offset 4 leave at most 6 characters. Such
  // a text may lack a zero, so callers must go by the length.
  const char *text = pool + element.offset;
  *length = strnlen(text, static_cast<size_t>(array.size - element.offset));
  return text;
}

size_t PackedSize(const GAUSS_StringArray_t &array) {
  size_t total = 0;
  for (size_t i = 0, count = ElementCount(array); i < count; ++i) {
    size_t length;
    ElementText(array, i, &length);
    total += length + 1;
  }
  return total;
}

void Unpack(const GAUSS_StringArray_t &array, char **texts, char *block) {
  size_t offset = 0;
  for (size_t i = 0, count = ElementCount(array); i < count; ++i) {
    size_t length;
    const char *text = ElementText(array, i, &length);
    char *destination = block + offset;
    memcpy(destination, text, length);
    destination[length] = '\0';
    texts[i] = destination;
    offset += length + 1;
  }
}

}  // namespace ge::data
