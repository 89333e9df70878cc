// The engine's reader/writer lock. On Windows std::shared_mutex sits on the
// thread library's rwlock, which allocates its state on first use, and the
// standard library's destructor never releases it (it relies on the static
// initializer needing no clean-up): every list, workspace or registry lock
// that was ever taken would leak a few hundred bytes when destroyed. There
// the lock is the system's slim reader/writer lock, which holds no
// resources; elsewhere it is std::shared_mutex.
#ifndef VANTREL_ENGINE_MTENGRT_SHARED_MUTEX_H
#define VANTREL_ENGINE_MTENGRT_SHARED_MUTEX_H

#include <shared_mutex>

namespace mtengrt {

#if defined(_WIN32)
// Meets the SharedMutex requirements (std::unique_lock, std::shared_lock).
class SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex &) = delete;
  SharedMutex &operator=(const SharedMutex &) = delete;

  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  void *lock_ = nullptr;  // an SRWLOCK, whose initial state is all zero
};
#else
using SharedMutex = std::shared_mutex;
#endif

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_SHARED_MUTEX_H
