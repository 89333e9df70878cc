// Running code: binds units to workspaces and runs a bound unit's top
// level, or one of a workspace's procedures, on the calling thread (with
// the virtual machine of vm.h).
//
// Globals are read and written through their cells at the moment the
// program reads or writes them (nothing is cached across statements), so
// other threads and the host see every write at once. Locals live in a frame
// of Vals per call. Output goes to the calling thread's output hook and the
// workspace's output file; no engine lock is held while a hook runs.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_EVAL_H
#define VANTREL_ENGINE_MTENGRT_INTERP_EVAL_H

#include <memory>
#include <string>
#include <vector>

#include "../workspace.h"
#include "ast.h"

namespace mtengrt {
namespace interp {

// Binds a unit to a workspace: finds (or makes) the cells of its globals
// and makes its bytecode.
std::shared_ptr<const BoundUnit> Bind(std::shared_ptr<const Unit> unit, Workspace &workspace);

// Runs a bound unit: defines its procedures in the workspace, then runs its
// top level. `end;` and `stop;` end it normally. Fails with ProgramError
// located at the failing statement.
void RunProgram(const std::shared_ptr<const BoundUnit> &code, Workspace &workspace);

// Calls procedure `key` of the workspace with `args`; gives its results.
std::vector<Val> RunProcedure(const std::string &key, std::vector<Val> args, Workspace &workspace);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_EVAL_H
