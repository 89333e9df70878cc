// A program: code bound to the workspace it runs in. Until the interpreter
// exists, a program holds no code; GAUSS_CreateProgram makes such empty
// programs, and the registry frees them with their workspace.
#ifndef VANTREL_ENGINE_MTENGRT_PROGRAM_H
#define VANTREL_ENGINE_MTENGRT_PROGRAM_H

#include <memory>

#include "workspace.h"

namespace mtengrt {

class Program {
 public:
  // REQUIRES: workspace not null.
  Program(std::shared_ptr<Workspace> workspace, bool threadSafe) noexcept
      : workspace_(std::move(workspace)), threadSafe_(threadSafe) {}

  // The program keeps its workspace alive while it runs, even when another
  // thread frees the workspace's handle meanwhile.
  Workspace &workspace() const noexcept { return *workspace_; }
  bool threadSafe() const noexcept { return threadSafe_; }

 private:
  const std::shared_ptr<Workspace> workspace_;
  const bool threadSafe_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_PROGRAM_H
