// The interpreter's working value and the cells that hold globals.
//
// Val is what expressions produce and variables hold: a 1 x 1 real is kept
// inline (kNum), so scalar arithmetic never allocates; anything else refers
// to a shared immutable Value (kRef); kAbsent marks a variable that holds
// nothing yet. A Val with a Value is as cheap to copy as a shared pointer.
//
// A Cell is one global of a workspace. Programs find their globals' cells
// once, when they are bound to the workspace, and then read and write them
// directly: a read copies the Val under the cell's lock (a number is read
// without it, see LoadNum), a write swaps it, so a global is always read
// and written whole, every thread sees a write at once, and no table lookup
// is made per access.
#ifndef VANTREL_ENGINE_MTENGRT_VAL_H
#define VANTREL_ENGINE_MTENGRT_VAL_H

#include <atomic>
#include <cstdint>
#include <cstring>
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
  // reference count, and it takes no lock: it reads the cell's mirror of
  // its number between two reads of the version, which every change makes
  // odd while it runs; a reader that sees a change under way or a changed
  // version takes the lock instead.
  bool LoadNum(double &out) const noexcept {
    const std::uint32_t before = version_.load(std::memory_order_acquire);
    if ((before & 1u) == 0) {
      const bool isNum = mirrorIsNum_.load(std::memory_order_relaxed);
      const std::uint64_t bits = mirrorBits_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (version_.load(std::memory_order_relaxed) == before) {
        if (isNum) std::memcpy(&out, &bits, sizeof out);
        return isNum;
      }
    }
    lock_.lock();
    const bool isNum = value_.kind == Val::kNum;
    if (isNum) out = value_.num;
    lock_.unlock();
    return isNum;
  }
  void StoreNum(double number) noexcept {
    lock_.lock();
    BeginChange();
    if (value_.kind == Val::kRef) {
      Val old = std::move(value_);
      value_.kind = Val::kNum;
      value_.num = number;
      EndChange();
      lock_.unlock();
      return;  // `old` is released after the lock
    }
    value_.kind = Val::kNum;
    value_.num = number;
    EndChange();
    lock_.unlock();
  }
  // Stores `value` and gives the previous one back, for the caller to
  // release outside the lock.
  Val Exchange(Val value) noexcept {
    lock_.lock();
    BeginChange();
    std::swap(value_, value);
    EndChange();
    lock_.unlock();
    return value;
  }
  void Store(Val value) noexcept { Val old = Exchange(std::move(value)); }

  // Runs f(Val&) under the lock. f must not block, allocate or throw.
  template <typename F>
  void WithLocked(F &&f) noexcept {
    lock_.lock();
    BeginChange();
    f(value_);
    EndChange();
    lock_.unlock();
  }

 private:
  // REQUIRES: lock_ held.
  void BeginChange() noexcept {
    version_.store(version_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
  void EndChange() noexcept {
    const bool isNum = value_.kind == Val::kNum;
    std::uint64_t bits = 0;
    if (isNum) std::memcpy(&bits, &value_.num, sizeof bits);
    mirrorIsNum_.store(isNum, std::memory_order_relaxed);
    mirrorBits_.store(bits, std::memory_order_relaxed);
    version_.store(version_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  mutable SpinLock lock_;
  Val value_;
  std::atomic<std::uint32_t> version_{0};
  std::atomic<bool> mirrorIsNum_{false};
  std::atomic<std::uint64_t> mirrorBits_{0};
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_VAL_H
