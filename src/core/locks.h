// Holding a lock across a cancellation would leave it held for good, so
// every lock of the library is taken with cancellation disabled; a pending
// cancellation request acts at the thread's next cancellation point after
// the lock is released.
#ifndef VANTREL_CORE_LOCKS_H
#define VANTREL_CORE_LOCKS_H

#include <pthread.h>

namespace ge::core {

class NoCancelLock {
 public:
  explicit NoCancelLock(pthread_mutex_t &mutex) : mutex_(mutex) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &savedState_);
    pthread_mutex_lock(&mutex_);
  }
  ~NoCancelLock() {
    pthread_mutex_unlock(&mutex_);
    int ignored;
    pthread_setcancelstate(savedState_, &ignored);
  }
  NoCancelLock(const NoCancelLock &) = delete;
  NoCancelLock &operator=(const NoCancelLock &) = delete;

 private:
  pthread_mutex_t &mutex_;
  int savedState_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace ge::core

#endif  // VANTREL_CORE_LOCKS_H
