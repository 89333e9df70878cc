/*
 * Collects printed text in two stages for each thread. ge_HookOutput gathers small pieces in the
 * fixed staging buffer, and ge_OutputFlushStaging moves them to the growing output buffer when the
 * next piece does not fit or a caller asks for it. Buffers are created on first use through
 * thread-specific keys, so CreateKeys must run first; until then lookups give null and text is
 * dropped. Error output takes another path, into a store shared by the whole process.
 */
#include "output_buffers.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <limits>

#include "crlf.h"
#include "error_output.h"

using ge::output::kOutputBufferInitialCapacity;
using ge::output::kStagingBufferCapacity;
using ge::output::TextBuffer;

namespace {

// OutputKey and StagingKey, created by the load step.
pthread_key_t g_outputKey;
pthread_key_t g_stagingKey;
// True only while both keys exist; the key values mean nothing otherwise, so it is tested before
// they are used.
bool g_keysCreated = false;

TextBuffer *NewTextBuffer(int32_t capacity) {
  auto *buffer = static_cast<TextBuffer *>(malloc(sizeof(TextBuffer)));
  if (buffer == nullptr) return nullptr;
  buffer->text = static_cast<char *>(malloc(static_cast<size_t>(capacity)));
  if (buffer->text == nullptr) {
    free(buffer);
    return nullptr;
  }
  buffer->capacity = capacity;
  ge::output::Empty(*buffer);
  return buffer;
}

// Replaces the thread's buffer, discarding its text. If memory runs out, null is bound, and the
// next lookup tries again.
void BindNewBuffer(pthread_key_t key, int32_t capacity) {
  if (!g_keysCreated) return;
  ge_FreeThreadBuffer(pthread_getspecific(key));
  pthread_setspecific(key, NewTextBuffer(capacity));
}

// Creates both buffers, OutputBuffer first, for a thread that has none.
void EnsureThreadBuffers() {
  if (!g_keysCreated) return;
  if (pthread_getspecific(g_outputKey) == nullptr) ge_CreateOutputBuffer();
  if (pthread_getspecific(g_stagingKey) == nullptr) ge_CreateStagingBuffer();
}

// True when `extra` more characters and the terminator fit into `buffer`.
bool Fits(const TextBuffer &buffer, int64_t extra) {
  // The sum is formed in 64 bits, so it cannot overflow near the int32_t limit. A capacity of
  // 16384 holds at most 16383 characters.
  return buffer.length + extra + 1 <= buffer.capacity;
}

// Appends `length` characters of `text` to the OutputBuffer, growing it
// when they do not fit. Text for which no memory can be had is dropped:
// the buffer is never written past its end.
void AppendToOutput(TextBuffer &output, const char *text, size_t length) {
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
  auto n = static_cast<int32_t>(length);
  // ge_OutputGrow reports no failure, so the fit is tested again. It looks up the calling thread's
  // buffer itself, so `output` must be that one; the record stays in place and only its text
  // pointer may move.
  if (!Fits(output, n)) ge_OutputGrow(n);
  if (!Fits(output, n)) return;
  memcpy(output.text + output.length, text, length);
  output.lineFeeds += static_cast<int64_t>(ge::output::CountNewlines(text, length));
  output.length += n;
  output.text[output.length] = '\0';
}

}  // namespace

namespace ge::output {

void Empty(TextBuffer &buffer) {
  buffer.length = 0;
  buffer.text[0] = '\0';
  buffer.lineFeeds = 0;
}

void CreateKeys() {
  if (g_keysCreated) return;
  bool outputKey = pthread_key_create(&g_outputKey, ge_FreeThreadBuffer) == 0;
  bool stagingKey = pthread_key_create(&g_stagingKey, ge_FreeThreadBuffer) == 0;
  g_keysCreated = outputKey && stagingKey;
}

// Deleting a key runs no destructors. A thread's buffers must be released with FreeThreadBuffers
// before this, since that function does nothing once the flag is false.
void DeleteKeys() {
  if (!g_keysCreated) return;
  g_keysCreated = false;
  pthread_key_delete(g_outputKey);
  pthread_key_delete(g_stagingKey);
}

TextBuffer *ThreadOutputBuffer() {
  if (!g_keysCreated) return nullptr;
  auto *buffer = static_cast<TextBuffer *>(pthread_getspecific(g_outputKey));
  if (buffer != nullptr) return buffer;
  EnsureThreadBuffers();
  return static_cast<TextBuffer *>(pthread_getspecific(g_outputKey));
}

TextBuffer *ThreadStagingBuffer() {
  if (!g_keysCreated) return nullptr;
  auto *buffer = static_cast<TextBuffer *>(pthread_getspecific(g_stagingKey));
  if (buffer != nullptr) return buffer;
  EnsureThreadBuffers();
  return static_cast<TextBuffer *>(pthread_getspecific(g_stagingKey));
}

void FreeThreadBuffers() {
  if (!g_keysCreated) return;
  ge_FreeThreadBuffer(pthread_getspecific(g_outputKey));
  // Clearing the slot keeps the destructor from freeing the same record again at thread exit, and
  // lets a later use create a new buffer.
  pthread_setspecific(g_outputKey, nullptr);
  ge_FreeThreadBuffer(pthread_getspecific(g_stagingKey));
  pthread_setspecific(g_stagingKey, nullptr);
}

}  // namespace ge::output

void ge_CreateOutputBuffer() { BindNewBuffer(g_outputKey, kOutputBufferInitialCapacity); }

void ge_CreateStagingBuffer() { BindNewBuffer(g_stagingKey, kStagingBufferCapacity); }

void ge_FreeThreadBuffer(void *buffer) {
  auto *record = static_cast<TextBuffer *>(buffer);
  if (record == nullptr) return;
  free(record->text);
  free(record);
}

void ge_OutputGrow(int32_t needed) {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  if (output == nullptr || needed < 0) return;
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  // A capacity of 65536 with 10 needed becomes 131082. With capacity 1100000000, length 1099999000
  // and 5000 needed, doubling passes the limit, so the fallback asks for 1100004001.
  int64_t capacity = 2 * static_cast<int64_t>(output->capacity) + needed;
  // Near the 32-bit limit the buffer grows only as far as the text needs.
  if (capacity > kLargest) capacity = static_cast<int64_t>(output->length) + needed + 1;
  if (capacity > kLargest) return;
  auto *text = static_cast<char *>(realloc(output->text, static_cast<size_t>(capacity)));
  // A failed realloc leaves the old block valid, so the record keeps its text and capacity.
  if (text == nullptr) return;
  output->text = text;
  output->capacity = static_cast<int32_t>(capacity);
}

// Goes past the staging buffer: text staged earlier lands after this text unless
// ge_OutputFlushStaging is called first.
void ge_OutputAppend(const char *text) {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  if (output == nullptr || text == nullptr) return;
  AppendToOutput(*output, text, strlen(text));
}

void ge_OutputFlushStaging() {
  TextBuffer *output = ge::output::ThreadOutputBuffer();
  TextBuffer *staging = ge::output::ThreadStagingBuffer();
  if (output == nullptr || staging == nullptr) return;
  AppendToOutput(*output, staging->text, static_cast<size_t>(staging->length));
  ge::output::Empty(*staging);
}

void ge_HookOutput(const char *text) {
  TextBuffer *staging = ge::output::ThreadStagingBuffer();
  if (staging == nullptr || text == nullptr) return;
  size_t n = strlen(text);
  // With 16000 characters staged and 500 arriving, 16501 bytes exceed 16384, so the staged text
  // moves out first and the new piece starts an empty buffer.
  if (!Fits(*staging, static_cast<int64_t>(n))) ge_OutputFlushStaging();
  if (!Fits(*staging, static_cast<int64_t>(n))) {
    // Larger than the whole StagingBuffer: straight to the end of the
    // OutputBuffer, after the text staged before it.
    TextBuffer *output = ge::output::ThreadOutputBuffer();
    if (output != nullptr) AppendToOutput(*output, text, n);
    return;
  }
  memcpy(staging->text + staging->length, text, n + 1);
  // Line feeds are not counted here; AppendToOutput counts them when the staged text is moved.
  staging->length += static_cast<int32_t>(n);
}

void ge_HookErrorOutput(const char *text) { ge::output::AppendErrorOutput(text); }

int ge_ToCRLF(char *destination, const char *source) {
  if (destination == nullptr) return 0;
  // A null source gives an empty string, so the destination needs at least one byte.
  if (source == nullptr) {
    destination[0] = '\0';
    return 0;
  }
  ge::output::WriteCRLF(destination, source, strlen(source));
  return 0;
}

int ge_CountNewlines(const char *text, int32_t *count) {
  if (count == nullptr) return 0;
  *count =
      text != nullptr ? static_cast<int32_t>(ge::output::CountNewlines(text, strlen(text))) : 0;
  return 0;
}
