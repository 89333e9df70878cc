// The interpreter's working value and the cells that hold globals.
//
// Val is what expressions produce and variables hold: a 1 x 1 real is kept
// inline (kNum), so scalar arithmetic never allocates; anything else refers
// to a shared immutable Value (kRef); kAbsent marks a variable that holds
// nothing yet. A Val with a Value is as cheap to copy as a shared pointer.
//
// A Cell is one global of a workspace. Programs find their globals' cells
// once, when they are bound to the workspace, and then read and write them
// directly: a number is read and replaced by another number in one atomic
// word, anything else is copied or swapped under the cell's lock, so a
// global is always read and written whole, every thread sees a write at
// once, and no table lookup is made per access.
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

// A global's number is kept in one atomic 64-bit word, so that reading it
// and replacing it by another number take no lock and no read-modify-write
// instruction: the word holds the number's bits, or one of two tags (a
// NaN no arithmetic makes, see IsTag): kHeld, the value is `value_`, read
// and changed under the lock (a matrix, a string, nothing yet, or a number
// whose bits are a tag); kBusy, a locked change that reads the value runs.
//
// Every change but a number over a number takes the lock. A number stored
// without it may land while a locked change runs; it then comes after that
// change: the word is what the cell holds, so a blind locked store simply
// loses to it or overwrites it, and a locked read-modify-write (WithLocked)
// marks the word kBusy first and, finding its mark gone when it ends, lets
// the number stand. `value_` means something only while the word is kHeld;
// a value such a race leaves there is released by the cell's next locked
// change (or its end).
class Cell {
 public:
  Val Load() const noexcept {
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    if (!IsTag(word)) return Val(FromBits(word));
    return LoadLocked();
  }
  // A number is copied without touching a reference count or the lock.
  bool LoadNum(double &out) const noexcept {
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    if (!IsTag(word)) {
      out = FromBits(word);
      return true;
    }
    return LoadNumLocked(out);
  }
  // A number over a number is one atomic store.
  void StoreNum(double number) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    if (!IsTag(bits) && !IsTag(word_.load(std::memory_order_relaxed))) {
      word_.store(bits, std::memory_order_release);
      return;
    }
    StoreNumLocked(number);
  }
  // Stores `value` and gives back what the cell kept apart from its word
  // (the previous value, unless that was a number) for the caller to
  // release outside the lock.
  Val Exchange(Val value) noexcept {
    lock_.lock();
    Val old = std::move(value_);
    value_ = std::move(value);
    const std::uint64_t word = WordOf(value_);
    if (word != kHeld) value_ = Val();  // the word holds it
    word_.store(word, std::memory_order_release);
    lock_.unlock();
    return old;
  }
  void Store(Val value) noexcept { Val old = Exchange(std::move(value)); }

  // Runs f(Val&) on the value under the lock. f must not block, allocate
  // or throw.
  template <typename F>
  void WithLocked(F &&f) noexcept {
    Val stale;  // released after the lock
    lock_.lock();
    const std::uint64_t word = word_.exchange(kBusy, std::memory_order_acquire);
    if (!IsTag(word)) {
      stale = std::move(value_);
      value_ = Val(FromBits(word));
    }
    f(value_);
    const std::uint64_t next = WordOf(value_);
    std::uint64_t expected = kBusy;
    if (!word_.compare_exchange_strong(expected, next, std::memory_order_release,
                                       std::memory_order_relaxed)) {
      // A number stored meanwhile stands, after f's change.
      Val lost = std::move(value_);
      value_ = Val();
      lock_.unlock();
      return;
    }
    if (next != kHeld) value_ = Val();
    lock_.unlock();
  }

  // The tags (a number with these bits is kept under the lock).
  static constexpr std::uint64_t kHeld = 0x7FF5CE11DA7A0000u;
  static constexpr std::uint64_t kBusy = kHeld | 1u;

 private:
  // The two tags differ in their lowest bit only, so one test finds both.
  static bool IsTag(std::uint64_t word) noexcept { return (word | 1u) == kBusy; }
  static double FromBits(std::uint64_t word) noexcept {
    double number;
    std::memcpy(&number, &word, sizeof number);
    return number;
  }
  // The word for a cell holding `value`.
  static std::uint64_t WordOf(const Val &value) noexcept {
    if (value.kind != Val::kNum) return kHeld;
    std::uint64_t bits;
    std::memcpy(&bits, &value.num, sizeof bits);
    return IsTag(bits) ? kHeld : bits;
  }
  // The ways through the lock, out of line (value.cpp). Under the lock the
  // word is a number or kHeld: only readers that take no lock see kBusy.
  Val LoadLocked() const noexcept;
  bool LoadNumLocked(double &out) const noexcept;
  void StoreNumLocked(double number) noexcept;

  mutable SpinLock lock_;
  std::atomic<std::uint64_t> word_{kHeld};
  Val value_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_VAL_H
