// A text buffer of the calling thread that outlives any one call: the text a
// print hands to the output hook lives here, so that a thread cancelled in
// the hook (where cancellation may not unwind frames) leaves at most this
// one buffer, which its next print reuses.
//
// The buffer is released when its thread ends through a thread-library key
// that the engine creates once, when it is loaded, and never deletes. A
// thread_local object with a destructor would do the same on Linux, but on
// Windows the C++ runtime then creates its own key on the first such object
// and deletes it again when the engine is unloaded, also at process exit.
// That deletion waits for every thread-exit cleanup that the thread library
// counts as still running; after many threads have ended concurrently under
// Wine the count is off by one or two, and the process hangs in its exit,
// inside the engine's unload. Nothing here takes that lock at unload.
#ifndef VANTREL_ENGINE_MTENGRT_THREAD_TEXT_H
#define VANTREL_ENGINE_MTENGRT_THREAD_TEXT_H

#include <string>

namespace mtengrt {

// The calling thread's buffer, created on its first use (std::bad_alloc
// when memory is exhausted).
std::string &ThreadText();

// Whether the calling thread has a buffer yet (for tests).
bool ThreadHasText() noexcept;

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_THREAD_TEXT_H
