// Small helpers for the fixed-size, zero-terminated text buffers of the
// library. None of them ever writes past the end of its destination.
#ifndef VANTREL_CORE_TEXT_UTIL_H
#define VANTREL_CORE_TEXT_UTIL_H

#include <cstddef>

namespace ge::core {

// Appends as much of `text` to the zero-terminated text in `buffer` (of
// `bufferSize` bytes) as fits, always leaving it terminated.
void AppendBounded(char *buffer, size_t bufferSize, const char *text);

// Copies as much of `text` into `buffer` as fits, always terminated.
void CopyBounded(char *buffer, size_t bufferSize, const char *text);

// The longest name of an engine symbol the bridge accepts.
constexpr size_t kMaxEngineNameLength = 255;

// True when `name` is a valid engine name: a letter or underscore, then
// letters, digits or underscores, at most kMaxEngineNameLength characters.
bool IsEngineName(const char *name);

// Writes the C library's description of error number `number` into buffer.
void DescribeErrorNumber(int number, char *buffer, size_t bufferSize);

}  // namespace ge::core

#endif  // VANTREL_CORE_TEXT_UTIL_H
