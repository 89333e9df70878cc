// A workspace: the engine's globals (and, once programs run, the procedures,
// output-file setting and random state that belong to it).
#ifndef VANTREL_ENGINE_MTENGRT_WORKSPACE_H
#define VANTREL_ENGINE_MTENGRT_WORKSPACE_H

#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "value.h"

namespace mtengrt {

// The key of a symbol name: names are case-insensitive, so ASCII letters are
// folded to lower case (other bytes are kept as they are). Fails with
// kNullArgument for null and kInvalidName for the empty name.
std::string SymbolKey(const char *name);

// Thread-safe: any number of threads may read and write the globals at once.
// The lock guards only the table of pointers; values are immutable, so
// readers copy a pointer and read the data without holding the lock, and a
// replaced value is destroyed after the lock is released.
//
// The interpreter gives the workspace its procedure table, output-file
// setting and random-number state as further members beside the globals,
// each behind this class's own interface.
class Workspace {
 public:
  explicit Workspace(std::string name) : name_(std::move(name)) {}
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  const std::string &name() const noexcept { return name_; }

  // The value of global `name`, or null when there is none.
  ValuePtr Find(const char *name) const;

  // Makes `value` (not null) global `name`, creating or replacing it.
  void Store(const char *name, ValuePtr value);

  // Replaces global `name`, which must hold a value of `type`, by
  // `replacement`, and gives the old value; in one step, so no other thread
  // sees the global in between. Fails with kUndefinedSymbol or
  // kWrongSymbolType, changing nothing.
  ValuePtr Exchange(const char *name, SymbolType type, ValuePtr replacement);

 private:
  const std::string name_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, ValuePtr> globals_;  // by SymbolKey
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_WORKSPACE_H
