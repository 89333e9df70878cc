// The interpreter's working value and the cells that hold globals.
//
// Val is what expressions produce and variables hold: a 1 x 1 real is kept
// inline (kNum), so scalar arithmetic never allocates; anything else refers
// to a shared immutable Value (kRef); kAbsent marks a variable that holds
// nothing yet. A Val with a Value is as cheap to copy as a shared pointer.
//
// A Cell is one global of a workspace. Programs find their globals' cells
// once, when they are bound to the workspace, and then read and write them
// directly: a read copies the Val under the cell's lock, a write swaps it,
// so a global is always read and written whole, every thread sees a write
// at once, and no table lookup is made per access.
#ifndef VANTREL_ENGINE_MTENGRT_VAL_H
#define VANTREL_ENGINE_MTENGRT_VAL_H

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "value.h"

namespace mtengrt {

struct Val {
  enum Kind : std::uint8_t { kAbsent, kNum, kRef };

  Val() noexcept = default;
  explicit Val(double value) noexcept : kind(kNum), num(value) {}
  explicit Val(ValuePtr value) noexcept : kind(value ? kRef : kAbsent), ref(std::move(value)) {}

  bool absent() const noexcept { return kind == kAbsent; }
  bool isNum() const noexcept { return kind == kNum; }
  // REQUIRES: kind == kRef.
  const Value &value() const noexcept { return *ref; }
  // The symbol type: a kNum is a matrix.
  SymbolType type() const noexcept {
    return kind == kNum ? SymbolType::kMatrix : kind == kRef ? ref->type() : SymbolType::kNone;
  }

  Kind kind = kAbsent;
  double num = 0;
  ValuePtr ref;
};

// True when `ref` is the only reference to its value, which may then change
// in place. use_count() alone reads the count without ordering: a thread
// that read the value and then dropped its reference might not yet be seen
// to have finished reading. Copying and dropping a probe ends in an
// acquire-release decrement of the same count, which orders every earlier
// holder's drop (and so its reads) before the caller's writes. The caller
// must keep others from taking a new reference meanwhile (the value is in
// its own frame, or it holds the cell's lock).
inline bool Unshared(const ValuePtr &ref) noexcept {
  if (!ref || ref.use_count() != 1) return false;
  ValuePtr probe = ref;
  probe.reset();
  return true;
}

// A lock for a few instructions' worth of work (copying or swapping a Val).
// Never held while anything can block, allocate or call out, so waiting is
// short; it yields while it waits.
class SpinLock {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

class Cell {
 public:
  Val Load() const noexcept {
    lock_.lock();
    Val copy = value_;
    lock_.unlock();
    return copy;
  }
  // Only the number is copied for a kNum, so this path never touches a
  // reference count.
  bool LoadNum(double &out) const noexcept {
    lock_.lock();
    const bool isNum = value_.kind == Val::kNum;
    if (isNum) out = value_.num;
    lock_.unlock();
    return isNum;
  }
  void StoreNum(double number) noexcept {
    lock_.lock();
    if (value_.kind == Val::kRef) {
      Val old = std::move(value_);
      value_.kind = Val::kNum;
      value_.num = number;
      lock_.unlock();
      return;  // `old` is released after the lock
    }
    value_.kind = Val::kNum;
    value_.num = number;
    lock_.unlock();
  }
  // Stores `value` and gives the previous one back, for the caller to
  // release outside the lock.
  Val Exchange(Val value) noexcept {
    lock_.lock();
    std::swap(value_, value);
    lock_.unlock();
    return value;
  }
  void Store(Val value) noexcept { Val old = Exchange(std::move(value)); }

  // Runs f(Val&) under the lock. f must not block, allocate or throw.
  template <typename F>
  void WithLocked(F &&f) noexcept {
    lock_.lock();
    f(value_);
    lock_.unlock();
  }

 private:
  mutable SpinLock lock_;
  Val value_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_VAL_H
