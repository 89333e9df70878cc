// An argument list: numbered values, passed to and returned from procedures.
#ifndef VANTREL_ENGINE_MTENGRT_ARGLIST_H
#define VANTREL_ENGINE_MTENGRT_ARGLIST_H

#include <shared_mutex>
#include <vector>

#include "gauss_api.h"
#include "shared_mutex.h"
#include "value.h"

namespace mtengrt {

// Callers read the public header (count, descriptors) in place, so every
// change brings the header and the changed descriptor up to date before the
// list's lock is released. Argument numbers count from 1. A position whose
// value was taken out stays in the list and holds no value (descriptor type
// GAUSS_TYPE_NONE).
//
// Thread-safe: several threads may read a list at once (a procedure call
// reads its input list without changing it); changes take the lock
// exclusively. Reading the header in place is the caller's business: it must
// not overlap a change made by another thread.
class ArgList {
 public:
  ArgList();
  ArgList(const ArgList &) = delete;
  ArgList &operator=(const ArgList &) = delete;

  // The public header; its address is the list's handle.
  GAUSS_ArgList_t *header() noexcept { return &header_; }

  int Count() const;

  // The value of argument n. Fails with kArgNumberOutOfRange when n is not
  // 1..count and kArgHoldsNoValue when the position holds no value.
  ValuePtr Get(int n) const;

  // Stores `value` (not null) at target number n: 0 appends, 1..count
  // replaces that argument. Any other n fails with kArgNumberOutOfRange and
  // changes nothing.
  void Put(int n, ValuePtr value);

  // Takes the value of argument n out, which must be of `type`; the
  // position then holds no value. Fails as Get, or with kWrongSymbolType,
  // changing nothing.
  ValuePtr Take(int n, SymbolType type);

  // Drops every argument: the count becomes 0. For a list whose handle is
  // being freed; its memory may be held back a while (registry.h).
  void Clear() noexcept;

  // Moves argument fromN of `from` to target number toN of `to` (Put's
  // rule) in one step; `to` and `from` may be the same list. Fails as Get
  // for fromN and as Put for toN, changing nothing.
  static void Move(ArgList &to, int toN, ArgList &from, int fromN);

 private:
  // REQUIRES: the lock held. Checks that n is held, changing nothing.
  const ValuePtr &HeldLocked(int n) const;
  // REQUIRES: the lock held exclusively. Checks target number n and makes
  // room for an append, so that PutLocked cannot fail; changes no argument.
  void PrepareTargetLocked(int n);
  // REQUIRES: PrepareTargetLocked(n) passed, or n held for TakeLocked.
  // PutLocked gives the replaced value, for the caller to destroy after
  // unlocking.
  ValuePtr PutLocked(int n, ValuePtr value) noexcept;
  ValuePtr TakeLocked(int n) noexcept;
  void PublishLocked() noexcept;

  mutable SharedMutex mutex_;
  std::vector<ValuePtr> values_;  // null: the position holds no value
  std::vector<GAUSS_ArgDescriptor_t> descriptors_;
  GAUSS_ArgList_t header_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_ARGLIST_H
