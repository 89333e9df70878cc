/*
 * Handles short texts in fixed memory and keeps no state between calls. A copy is an append to an
 * emptied buffer, so the length arithmetic sits in one place. Error descriptions use that same
 * copy when the C library returns text held elsewhere.
 */
#include "text_util.h"

#include <string.h>

namespace ge::core {

void AppendBounded(char *buffer, size_t bufferSize, const char *text) {
  if (buffer == nullptr || bufferSize == 0 || text == nullptr) return;
  // With 8 bytes holding "abcde", used is 5 and room is 2, so appending "xyz" gives "abcdexy". A
  // buffer without a zero counts as full, and its last byte becomes the zero.
  size_t used = strnlen(buffer, bufferSize - 1);
  size_t room = bufferSize - 1 - used;
  size_t length = strnlen(text, room);
  memcpy(buffer + used, text, length);
  buffer[used + length] = '\0';
}

void CopyBounded(char *buffer, size_t bufferSize, const char *text) {
  if (buffer == nullptr || bufferSize == 0) return;
  buffer[0] = '\0';
  AppendBounded(buffer, bufferSize, text);
}

namespace {
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
}  // namespace

bool IsEngineName(const char *name) {
  if (name == nullptr || !IsNameStart(name[0])) return false;
  size_t length = 1;
  while (name[length] != '\0') {
    // The length grows before it is compared, so the 255th character passes and the 256th fails.
    if (!IsNameChar(name[length]) || ++length > kMaxEngineNameLength) return false;
  }
  return true;
}

namespace {
// strerror_r comes in two flavours: the XSI one returns a status and fills
// the buffer, the GNU one returns the text.
[[maybe_unused]] const char *PickDescription(int status, const char *buffer) {
  return status == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char *PickDescription(const char *text, const char *) { return text; }
}  // namespace

void DescribeErrorNumber(int number, char *buffer, size_t bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return;
  buffer[0] = '\0';
#if defined(_WIN32)
  if (strerror_s(buffer, bufferSize, number) != 0) buffer[0] = '\0';
#else
  const char *text = PickDescription(strerror_r(number, buffer, bufferSize), buffer);
  // Text already in buffer must not be copied onto itself; a null from a failed XSI call ends as
  // empty text.
  if (text != buffer) CopyBounded(buffer, bufferSize, text != nullptr ? text : "");
#endif
}

}  // namespace ge::core
