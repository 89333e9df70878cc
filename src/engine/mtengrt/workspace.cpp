/*
 * Turns symbol names into lower-case keys and uses them to look up globals, while procedures are
 * reached by ready-made keys. The table lock guards only the maps: it is shared for lookups and
 * exclusive for adding a cell or a procedure, while a global's contents change under its own
 * cell's lock. Store therefore finds or makes the cell first and writes to it after the table lock
 * is gone.
 */
#include "workspace.h"

#include <cstring>

#include "errors.h"
#include "interp/diagnostics.h"
#include "interp/procedure.h"
#include "interp/system.h"
#include "names.h"

namespace mtengrt {

std::string SymbolKey(const char *name) {
  if (name == nullptr) Fail(kNullArgument);
  if (*name == '\0') Fail(kInvalidName);
  std::string key(name);
  for (char &c : key) {
    // Explicit ASCII ranges keep the key independent of the locale: "Beta_1" gives "beta_1".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

void FailUndefined(const char *name) {
  interp::ThrowWhat(kUndefinedSymbol, interp::Shown(name != nullptr ? name : ""));
}

Workspace::~Workspace() = default;

Cell *Workspace::FindCellLocked(const std::string &key) const {
  const auto it = globals_.find(key);
  return it != globals_.end() ? it->second.get() : nullptr;
}

ValuePtr Workspace::Find(const char *name) const {
  const std::string key = SymbolKey(name);
  Val value;
  {
    std::shared_lock<SharedMutex> lock(mutex_);
    Cell *cell = FindCellLocked(key);
    if (cell == nullptr) return nullptr;
    value = cell->Load();
  }
  if (value.kind == Val::kNum) return Value::Scalar(value.num);
  // An absent cell has a null ref, so a global that was bound but never assigned reads as missing.
  return value.ref;
}

void Workspace::Store(const char *name, ValuePtr value) {
  CheckGlobalName(name);
  std::string key = SymbolKey(name);
  std::shared_ptr<Cell> cell = CellFor(key);
  cell->Store(Val(std::move(value)));
}

ValuePtr Workspace::Exchange(const char *name, SymbolType type, ValuePtr replacement) {
  const std::string key = SymbolKey(name);
  std::shared_lock<SharedMutex> lock(mutex_);
  Cell *cell = FindCellLocked(key);
  if (cell == nullptr) FailUndefined(name);
  // A scalar held inline needs a Value to hand out: made before the cell is
  // locked, used only if the cell still holds that number.
  for (;;) {
    // If the cell held 2.5 and another thread stores 3 before the swap, the box of 2.5 is dropped
    // and the next pass boxes 3.
    Val seen = cell->Load();
    if (seen.absent()) FailUndefined(name);
    if (seen.type() != type) Fail(kWrongSymbolType);
    ValuePtr boxed = seen.kind == Val::kNum ? Value::Scalar(seen.num) : nullptr;
    bool done = false;
    Val old;
    cell->WithLocked([&](Val &current) {
      // Numbers are compared by bits because a NaN never equals itself and would loop forever.
      // `replacement` is moved only after a match, so a retry still has it.
      const bool same =
          current.kind == seen.kind &&
          (current.kind == Val::kNum ? std::memcmp(&current.num, &seen.num, sizeof seen.num) == 0
                                     : current.ref == seen.ref);
      if (!same) return;
      old = std::move(current);
      current = Val(std::move(replacement));
      done = true;
    });
    if (!done) continue;  // changed meanwhile: look again
    // Drops the extra reference, so the caller may hold the only one and Value::Release can hand
    // over the block without copying.
    seen = Val();
    if (boxed) return boxed;
    return std::move(old.ref);
  }
}

std::shared_ptr<Cell> Workspace::CellFor(const std::string &key) {
  {
    std::shared_lock<SharedMutex> lock(mutex_);
    const auto it = globals_.find(key);
    if (it != globals_.end()) return it->second;
  }
  auto cell = std::make_shared<Cell>();
  std::unique_lock<SharedMutex> lock(mutex_);
  // When two threads race to create one key, emplace keeps the first cell and both get it.
  auto inserted = globals_.emplace(key, std::move(cell));
  return inserted.first->second;
}

std::shared_ptr<const interp::Procedure> Workspace::FindProcedure(const std::string &key) const {
  std::shared_lock<SharedMutex> lock(mutex_);
  const auto it = procedures_.find(key);
  return it != procedures_.end() ? it->second : nullptr;
}

void Workspace::DefineProcedure(const std::string &key,
                                std::shared_ptr<const interp::Procedure> proc) {
  std::shared_ptr<const interp::Procedure> old;  // released after the lock
  std::unique_lock<SharedMutex> lock(mutex_);
  auto &slot = procedures_[key];
  old = std::move(slot);
  slot = std::move(proc);
  procedureGeneration_.fetch_add(1, std::memory_order_release);
  lock.unlock();
}

std::vector<std::shared_ptr<interp::Library>> Workspace::Libraries() const {
  std::lock_guard<std::mutex> lock(librariesMutex_);
  return libraries_;
}

void Workspace::SetLibraries(std::vector<std::shared_ptr<interp::Library>> libraries) {
  std::unique_lock<std::mutex> lock(librariesMutex_);
  // The previous list leaves in the parameter, so its libraries are released after the unlock.
  libraries_.swap(libraries);
  lock.unlock();
}

}  // namespace mtengrt
