/*
 * Forwards the lock operations to the Windows slim reader/writer lock; elsewhere this compiles to
 * nothing.
 */
#include "shared_mutex.h"

#if defined(_WIN32)
#include <windows.h>

namespace mtengrt {
namespace {
static_assert(sizeof(SRWLOCK) == sizeof(void *), "an SRWLOCK is one pointer");
// Lets the header declare a plain pointer and stay free of windows.h.
PSRWLOCK Native(void **lock) { return reinterpret_cast<PSRWLOCK>(lock); }
}  // namespace

// Not recursive: a thread already holding the lock, even shared, deadlocks here.
void SharedMutex::lock() { AcquireSRWLockExclusive(Native(&lock_)); }
bool SharedMutex::try_lock() { return TryAcquireSRWLockExclusive(Native(&lock_)) != 0; }
void SharedMutex::unlock() { ReleaseSRWLockExclusive(Native(&lock_)); }
void SharedMutex::lock_shared() { AcquireSRWLockShared(Native(&lock_)); }
bool SharedMutex::try_lock_shared() { return TryAcquireSRWLockShared(Native(&lock_)) != 0; }
void SharedMutex::unlock_shared() { ReleaseSRWLockShared(Native(&lock_)); }

}  // namespace mtengrt
#endif
