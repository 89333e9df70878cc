#include "workspace.h"

#include <mutex>

#include "errors.h"

namespace mtengrt {

std::string SymbolKey(const char *name) {
  if (name == nullptr) Fail(kNullArgument);
  if (*name == '\0') Fail(kInvalidName);
  std::string key(name);
  for (char &c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

ValuePtr Workspace::Find(const char *name) const {
  const std::string key = SymbolKey(name);
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const auto it = globals_.find(key);
  return it != globals_.end() ? it->second : nullptr;
}

void Workspace::Store(const char *name, ValuePtr value) {
  std::string key = SymbolKey(name);
  ValuePtr old;  // destroyed after the lock is released
  std::unique_lock<std::shared_mutex> lock(mutex_);
  ValuePtr &slot = globals_[std::move(key)];
  old = std::move(slot);
  slot = std::move(value);
  lock.unlock();
}

ValuePtr Workspace::Exchange(const char *name, SymbolType type, ValuePtr replacement) {
  const std::string key = SymbolKey(name);
  std::unique_lock<std::shared_mutex> lock(mutex_);
  const auto it = globals_.find(key);
  if (it == globals_.end()) Fail(kUndefinedSymbol);
  RequireType(*it->second, type);
  ValuePtr old = std::move(it->second);
  it->second = std::move(replacement);
  return old;
}

}  // namespace mtengrt
