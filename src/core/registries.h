// The id checks of the workspace and argument-list registries, which every
// operation that names a workspace or a list makes before it touches the
// engine.
#ifndef VANTREL_CORE_REGISTRIES_H
#define VANTREL_CORE_REGISTRIES_H

#include "core_state.h"

// 0 when id (1..64) names a created workspace; otherwise reports and
// returns 1. Starts with LastStatus 0 and an empty error text, whatever the
// outcome.
int ge_CheckWorkspaceID(int id);

// 0 when id (1..1024) names a created argument list; otherwise reports and
// returns 1. Starts like ge_CheckWorkspaceID.
int ge_CheckArglistID(int id);

namespace ge::core {

// The slot of an id that passed its check.
inline WorkspaceSlot &Workspace(int id) { return g_core.workspaces[id]; }
inline ArgListSlot &ArgList(int id) { return g_core.argLists[id]; }

}  // namespace ge::core

#endif  // VANTREL_CORE_REGISTRIES_H
