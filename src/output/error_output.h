// ErrorOutput: what the engine writes to its error stream, collected for
// the whole process until the next error report takes it over.
#ifndef VANTREL_OUTPUT_ERROR_OUTPUT_H
#define VANTREL_OUTPUT_ERROR_OUTPUT_H

#include <cstddef>

namespace ge::output {

constexpr int kErrorOutputSize = 1024;  // 1023 characters and the terminator

// Empties ErrorOutput (the load step).
void ClearErrorOutput();

// Appends text; what does not fit into the 1023 characters is cut.
void AppendErrorOutput(const char *text);

// When ErrorOutput holds text: appends a line feed and that text to the
// zero-terminated `report` (of `reportSize` bytes, cut to fit) and empties
// ErrorOutput. Otherwise leaves the report as it is.
void TakeErrorOutputInto(char *report, size_t reportSize);

}  // namespace ge::output

#endif  // VANTREL_OUTPUT_ERROR_OUTPUT_H
