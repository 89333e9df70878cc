/*
 * Converts line feeds to CR LF form in two steps: the caller sizes the destination with
 * CountNewlines, then WriteCRLF fills it without checking its room.
 */
#include "crlf.h"

#include <string.h>

namespace ge::output {

// memchr finds the line feeds far faster than a byte loop on long texts.
size_t CountNewlines(const char *text, size_t length) {
  size_t count = 0;
  const char *end = text + length;
  for (const char *p = text; p < end; ++count, ++p) {
    p = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (p == nullptr) break;
  }
  return count;
}

void WriteCRLF(char *destination, const char *source, size_t length) {
  const char *end = source + length;
  const char *p = source;
  // The characters a, LF, b become a, CR, LF, b and the terminator: 3 + 1 + 1 = 5 bytes. An
  // existing CR is kept.
  while (p < end) {
    const char *lineFeed = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
    size_t run = static_cast<size_t>((lineFeed != nullptr ? lineFeed : end) - p);
    memcpy(destination, p, run);
    destination += run;
    p += run;
    if (lineFeed == nullptr) break;
    *destination++ = '\r';
    *destination++ = '\n';
    ++p;
  }
  *destination = '\0';
}

}  // namespace ge::output
