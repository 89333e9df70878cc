// The exported operations on the calling thread's captured output.
#include <cstdint>
#include <limits>

#include "crlf.h"
#include "errors.h"
#include "output_buffers.h"
#include "vantrel_ge.h"

using ge::output::TextBuffer;

namespace {

// Bytes of the CR LF form of the OutputBuffer's text, terminator not counted.
int64_t CRLFLength(const TextBuffer *output) {
  return output != nullptr ? output->length + output->lineFeeds : 0;
}

// The CR LF length can exceed the int range when a huge text has many line feeds; the result then
// stays at 2147483647.
int ClampToInt(int64_t value) {
  constexpr int64_t kLargest = std::numeric_limits<int>::max();
  return static_cast<int>(value < kLargest ? value : kLargest);
}

}  // namespace

GE_API(int) ge_OutputBufferGet(char *buffer, int bufferSize, int *neededSize) {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  // With a, LF, b captured this is 3 + 1 + 1 = 5; ge_OutputBufferSize gives 4, without the
  // terminator.
  int64_t needed = CRLFLength(output) + 1;
  if (neededSize != nullptr) *neededSize = ClampToInt(needed);
  // A null buffer counts as size 0 and fails the size test below if there is text. That text stays
  // captured, so the caller can retry with the size just stored.
  if (buffer == nullptr) bufferSize = 0;
  if (bufferSize >= 1) buffer[0] = '\0';
  if (output == nullptr || output->length == 0) return 0;
  if (bufferSize < needed) return ge_ReportError(0, "ge_OutputGe", "Buffer size exceeded");
  ge::output::WriteCRLF(buffer, output->text, static_cast<size_t>(output->length));
  ge::output::Empty(*output);
  return 0;
}

GE_API(int) ge_OutputBufferClear(void) {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  if (output != nullptr) ge::output::Empty(*output);
  return 0;
}

// Adds to the captured text and does not replace it.
GE_API(int) ge_OutputBufferSet(const char *text) {
  ge_OutputAppend(text);
  return 0;
}

GE_API(int) ge_OutputBufferSize(int *size) {
  if (size != nullptr) *size = ClampToInt(CRLFLength(ge::output::ThreadOutputBuffer()));
  return 0;
}
