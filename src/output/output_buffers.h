// Per-thread capture of printed text.
//
// Each thread that uses the library has two TextBuffers, reached through
// thread-specific data: the OutputBuffer, which grows without limit, and the
// fixed StagingBuffer, where the engine's printed pieces collect until it is
// full or the run is over. The host reads its own thread's OutputBuffer in
// CR LF form. Text leaves a thread only as an engine string handed to the
// collecting thread, so no buffer is ever shared.
#ifndef VANTREL_OUTPUT_OUTPUT_BUFFERS_H
#define VANTREL_OUTPUT_OUTPUT_BUFFERS_H

#include <cstdint>

namespace ge::output {

constexpr int32_t kOutputBufferInitialCapacity = 65536;
constexpr int32_t kStagingBufferCapacity = 16384;

// Invariant: length + 1 <= capacity and text[length] is the terminator.
struct TextBuffer {
  char *text;
  int32_t length;    // characters, terminator not counted
  int32_t capacity;  // bytes of `text`, terminator included
  // The line feeds among the characters, kept up to date by every append so
  // that sizing and reading the CR LF form need no counting pass.
  int64_t lineFeeds;
};

// Empties a buffer: no characters, the array and its capacity kept.
void Empty(TextBuffer &buffer);

// Create and delete OutputKey and StagingKey (the load and unload steps).
void CreateKeys();
void DeleteKeys();

// The calling thread's buffers. A thread that has none yet (a host thread
// other than the loading one) gets both on first use, OutputBuffer first.
// Null only when memory for them cannot be had.
TextBuffer *ThreadOutputBuffer();
TextBuffer *ThreadStagingBuffer();

// Releases the calling thread's buffers now instead of at thread exit.
void FreeThreadBuffers();

}  // namespace ge::output

// Create the calling thread's OutputBuffer (65536 bytes) or StagingBuffer
// (16384 bytes), empty, bound to its key.
void ge_CreateOutputBuffer();
void ge_CreateStagingBuffer();

// Destructor of both keys: releases the text, then the record; null is fine.
void ge_FreeThreadBuffer(void *buffer);

// Enlarges the calling thread's OutputBuffer to 2 x capacity + needed.
void ge_OutputGrow(int32_t needed);

// Appends text to the calling thread's OutputBuffer, growing it as needed.
void ge_OutputAppend(const char *text);

// Moves the calling thread's staged text to the end of its OutputBuffer.
void ge_OutputFlushStaging();

// The engine's program-output and program-error-output hooks.
void ge_HookOutput(const char *text);
void ge_HookErrorOutput(const char *text);

// Writes the CR LF form of source into destination, which must hold the
// source's length + its line feeds + 1 bytes. Returns 0.
int ge_ToCRLF(char *destination, const char *source);

// Stores the number of line feeds in text. Returns 0.
int ge_CountNewlines(const char *text, int32_t *count);

#endif  // VANTREL_OUTPUT_OUTPUT_BUFFERS_H
