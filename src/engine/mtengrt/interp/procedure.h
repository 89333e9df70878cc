// A procedure as a workspace keeps it: the bound unit that defined it and
// its index there. Calls from any program of the workspace, and
// GAUSS_CallProc, run it with the defining unit's nodes and cells.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_PROCEDURE_H
#define VANTREL_ENGINE_MTENGRT_INTERP_PROCEDURE_H

#include <memory>

#include "ast.h"

namespace mtengrt {
namespace interp {

struct Procedure {
  std::shared_ptr<const BoundUnit> code;
  std::int32_t index = 0;  // in code->unit->procs

  const ProcDef &def() const noexcept { return code->unit->procs[static_cast<std::size_t>(index)]; }
};

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_PROCEDURE_H
