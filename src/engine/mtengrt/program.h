// A program: compiled code bound to the workspace it runs in. Programs made
// by GAUSS_CreateProgram hold no code (they serve GAUSS_CallProc); the
// registry frees programs with their workspace.
#ifndef VANTREL_ENGINE_MTENGRT_PROGRAM_H
#define VANTREL_ENGINE_MTENGRT_PROGRAM_H

#include <memory>

#include "interp/ast.h"
#include "workspace.h"

namespace mtengrt {

class Program {
 public:
  // REQUIRES: workspace not null; code bound to that workspace, or null.
  Program(std::shared_ptr<Workspace> workspace, bool threadSafe,
          std::shared_ptr<const interp::BoundUnit> code = nullptr) noexcept
      : workspace_(std::move(workspace)), threadSafe_(threadSafe), code_(std::move(code)) {}

  // The program keeps its workspace alive while it runs, even when another
  // thread frees the workspace's handle meanwhile.
  Workspace &workspace() const noexcept { return *workspace_; }
  // Any number of threads may run a program at once, so the flag changes
  // nothing; it is kept as the caller gave it.
  bool threadSafe() const noexcept { return threadSafe_; }
  // Null for an empty program. Immutable, shared by every run.
  const std::shared_ptr<const interp::BoundUnit> &code() const noexcept { return code_; }

 private:
  const std::shared_ptr<Workspace> workspace_;
  const bool threadSafe_;
  const std::shared_ptr<const interp::BoundUnit> code_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_PROGRAM_H
