// The engine's process-wide state: whether it is started, and every live
// handle it has given out (workspaces, programs, argument lists). All other
// state of the engine belongs to the objects found through it, except the
// per-thread error number (errors.h) and hooks (hooks.h) and the home path
// (home.h).
//
// Every handle a caller passes in is looked up here; an unknown handle (never
// given out, freed, or given out before a shutdown) fails with the kind's
// error and is never dereferenced. Objects come out as shared pointers, so a
// call that found one keeps it alive while another thread frees the handle or
// stops the engine. Freed objects are destroyed after the registry's lock is
// released.
//
// Workspace and program handles are tokens from a counter, not addresses, so
// a stale handle stays unknown even when memory is reused. An argument
// list's handle must be the address of its public header (callers read it in
// place), so a freed list is emptied at once but its (small) object is held
// back until kRetiredArgLists further lists have been freed: only then can
// the allocator give its address to a new list, which a stale handle would
// then name. A stale handle never names freed memory.
#ifndef VANTREL_ENGINE_MTENGRT_REGISTRY_H
#define VANTREL_ENGINE_MTENGRT_REGISTRY_H

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "arglist.h"
#include "gauss_api.h"
#include "program.h"
#include "shared_mutex.h"
#include "workspace.h"

namespace mtengrt {

class Registry {
 public:
  // The one registry of the process.
  static Registry &Instance();

  // 0, or kAlreadyStarted when the engine runs already.
  int Start();
  // Frees every workspace, program and argument list; then the engine can be
  // started again. Harmless when not started.
  void Stop() noexcept;

  // AddWorkspace fails with kNotInitialized when the engine is stopped (an
  // argument list needs no started engine; Stop frees the lists too);
  // the Find functions with the kind's unknown-handle error; the Remove
  // functions do nothing for an unknown or null handle.
  GAUSS_Workspace *AddWorkspace(std::string name);
  std::shared_ptr<Workspace> FindWorkspace(const GAUSS_Workspace *handle) const;
  // Also frees the workspace's programs.
  void RemoveWorkspace(const GAUSS_Workspace *handle) noexcept;

  // Fails with kUnknownWorkspace for an unknown workspace. `code` must be
  // bound to that workspace (or null for an empty program).
  GAUSS_Program *AddProgram(const GAUSS_Workspace *workspace, bool threadSafe,
                            std::shared_ptr<const interp::BoundUnit> code = nullptr);
  std::shared_ptr<Program> FindProgram(const GAUSS_Program *handle) const;
  void RemoveProgram(const GAUSS_Program *handle) noexcept;

  GAUSS_ArgList_t *AddArgList();
  std::shared_ptr<ArgList> FindArgList(const GAUSS_ArgList_t *handle) const;
  void RemoveArgList(const GAUSS_ArgList_t *handle) noexcept;

 private:
  using Token = std::uintptr_t;
  struct ProgramEntry {
    std::shared_ptr<Program> program;
    Token workspace;
  };

  static constexpr std::size_t kRetiredArgLists = 1024;

  Registry() = default;
  // REQUIRES: the lock held exclusively.
  Token NextTokenLocked();
  void RequireStartedLocked() const;
  // REQUIRES: the lock held exclusively; `list` emptied. Puts it in the ring
  // of retired lists and gives the one it displaces, for the caller to drop
  // after unlocking.
  std::shared_ptr<ArgList> RetireLocked(std::shared_ptr<ArgList> list) noexcept;

  mutable SharedMutex mutex_;
  bool started_ = false;
  Token lastToken_ = 0;
  std::unordered_map<Token, std::shared_ptr<Workspace>> workspaces_;
  std::unordered_map<Token, ProgramEntry> programs_;
  std::unordered_map<const GAUSS_ArgList_t *, std::shared_ptr<ArgList>> argLists_;
  // Freed lists held back, oldest first from retiredNext_; sized by the first
  // AddArgList, so that retiring never allocates.
  std::vector<std::shared_ptr<ArgList>> retired_;
  std::size_t retiredNext_ = 0;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_REGISTRY_H
