#include "arglist.h"

#include <climits>
#include <mutex>

#include "errors.h"

namespace mtengrt {

ArgList::ArgList() {
  // Room for a few arguments from the start, so that `descriptors` is never
  // null, not even for an empty list.
  values_.reserve(4);
  descriptors_.reserve(4);
  PublishLocked();
}

int ArgList::Count() const {
  std::shared_lock<SharedMutex> lock(mutex_);
  return static_cast<int>(values_.size());
}

ValuePtr ArgList::Get(int n) const {
  std::shared_lock<SharedMutex> lock(mutex_);
  return HeldLocked(n);
}

void ArgList::Put(int n, ValuePtr value) {
  ValuePtr old;  // destroyed after the lock is released
  std::unique_lock<SharedMutex> lock(mutex_);
  PrepareTargetLocked(n);
  old = PutLocked(n, std::move(value));
  lock.unlock();
}

ValuePtr ArgList::Take(int n, SymbolType type) {
  std::unique_lock<SharedMutex> lock(mutex_);
  RequireType(*HeldLocked(n), type);
  return TakeLocked(n);
}

void ArgList::Clear() noexcept {
  std::vector<ValuePtr> old;  // destroyed after the lock is released
  std::unique_lock<SharedMutex> lock(mutex_);
  old.swap(values_);
  descriptors_.clear();  // keeps its storage, so `descriptors` stays non-null
  PublishLocked();
  lock.unlock();
}

void ArgList::Move(ArgList &to, int toN, ArgList &from, int fromN) {
  ValuePtr old;  // destroyed after the locks are released
  if (&to == &from) {
    std::unique_lock<SharedMutex> lock(to.mutex_);
    to.HeldLocked(fromN);
    to.PrepareTargetLocked(toN);
    old = to.PutLocked(toN, to.TakeLocked(fromN));
    return;
  }
  // Both locks at once, in an order std::scoped_lock chooses to rule out
  // deadlock with a move the other way round.
  std::scoped_lock lock(to.mutex_, from.mutex_);
  from.HeldLocked(fromN);
  to.PrepareTargetLocked(toN);
  old = to.PutLocked(toN, from.TakeLocked(fromN));
}

const ValuePtr &ArgList::HeldLocked(int n) const {
  if (n < 1 || static_cast<std::size_t>(n) > values_.size()) Fail(kArgNumberOutOfRange);
  const ValuePtr &value = values_[static_cast<std::size_t>(n) - 1];
  if (!value) Fail(kArgHoldsNoValue);
  return value;
}

void ArgList::PrepareTargetLocked(int n) {
  if (n < 0 || static_cast<std::size_t>(n) > values_.size()) Fail(kArgNumberOutOfRange);
  if (n != 0) return;
  // The count is an int of the public header.
  if (values_.size() >= static_cast<std::size_t>(INT_MAX)) Fail(kOutOfMemory);
  if (values_.size() < values_.capacity() && descriptors_.size() < descriptors_.capacity()) return;
  // Grow both vectors here, where a failure still changes nothing, so that
  // the append itself cannot fail halfway.
  const std::size_t capacity = values_.size() * 2 + 4;
  values_.reserve(capacity);
  descriptors_.reserve(capacity);
  PublishLocked();
}

ValuePtr ArgList::PutLocked(int n, ValuePtr value) noexcept {
  if (n == 0) {
    GAUSS_ArgDescriptor_t descriptor;
    value->Describe(descriptor);
    values_.push_back(std::move(value));
    descriptors_.push_back(descriptor);
    PublishLocked();
    return nullptr;
  }
  const std::size_t i = static_cast<std::size_t>(n) - 1;
  value->Describe(descriptors_[i]);
  values_[i].swap(value);
  return value;
}

ValuePtr ArgList::TakeLocked(int n) noexcept {
  const std::size_t i = static_cast<std::size_t>(n) - 1;
  DescribeNothing(descriptors_[i]);
  return std::move(values_[i]);
}

void ArgList::PublishLocked() noexcept {
  header_.count = static_cast<int>(descriptors_.size());
  header_.descriptors = descriptors_.data();
}

}  // namespace mtengrt
