// The CR LF form of a text: every line feed becomes a carriage return and a
// line feed; every other character stays as it is. Captured output leaves
// the library in this form.
#ifndef VANTREL_OUTPUT_CRLF_H
#define VANTREL_OUTPUT_CRLF_H

#include <cstddef>

namespace ge::output {

// The number of line feeds in the first `length` characters of text.
size_t CountNewlines(const char *text, size_t length);

// Writes the CR LF form of the `length` characters of source, and a
// terminator, into destination (length + CountNewlines + 1 bytes).
void WriteCRLF(char *destination, const char *source, size_t length);

}  // namespace ge::output

#endif  // VANTREL_OUTPUT_CRLF_H
