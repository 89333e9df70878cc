// The bytes the process's heap holds now, for tests that check that
// repeated work returns its memory: the sanitizer allocator's count in
// sanitizer builds, the blocks in use in every heap of the process on
// Windows (the C runtime's too), glibc's count elsewhere.
#ifndef VANTREL_TESTS_SUPPORT_HEAP_IN_USE_H
#define VANTREL_TESTS_SUPPORT_HEAP_IN_USE_H

#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VT_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VT_SANITIZED_HEAP 1
#endif
#endif

#if defined(VT_SANITIZED_HEAP)
// From sanitizer/allocator_interface.h, which not every compiler installs.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#elif defined(_WIN32)
#include <windows.h>
#else
#include <malloc.h>
#endif

namespace vt {

inline long long HeapInUse() {
#if defined(VT_SANITIZED_HEAP)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(_WIN32)
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  long long total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_HEAP_IN_USE_H
