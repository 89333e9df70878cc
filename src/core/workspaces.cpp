// The workspace registry: numbers 0..64 standing for engine workspaces.
#include <stdio.h>

#include "core_state.h"
#include "engine_seam.h"
#include "errors.h"
#include "input_hooks.h"
#include "registries.h"
#include "vantrel_ge.h"

using ge::core::g_core;
using ge::core::kMaxWorkspaceId;

namespace {

// Wider than the range of ge_CheckWorkspaceID, which begins at 1: number 0 can be created and
// cleared but does not pass that check.
bool InCreationRange(int id) { return id >= 0 && id <= kMaxWorkspaceId; }

// The first creation starts the engine, once: a failed start is not tried
// again. Returns 1 after reporting a refused start.
int StartEngineOnFirstCreation() {
  // The exchange stores 1 and hands back the old value in one step, so the caller that gets 0 is
  // the one that starts the engine.
  if (g_core.engineInitialized.exchange(1) != 0) return 0;
  unsigned result = static_cast<unsigned>(ge::engine::GAUSS_Initialize());
  if (result != 0 && result != GAUSS_ERROR_ALREADY_STARTED) {
    char text[128];
    snprintf(text, sizeof text, "Error: GAUSS_Initialize return code = %u", result);
    ge::core::ShowMessageBox(text);
    return ge_ReportEngineError("DllMain - Initialization");
  }
  // Also reached when the engine was already running, so the hooks go in whoever started it.
  ge::exec::InstallEngineHooks();
  return 0;
}

}  // namespace

GE_API(int) ge_CreateWorkspace(int id, const char *name) {
  if (StartEngineOnFirstCreation() != 0) return 1;
  if (!InCreationRange(id)) return ge_ReportError(0, "ge_CreateWorkspace", "Index out of range");
  // Set before the engine is asked, so id stays current even when the creation below fails.
  g_core.currentWorkspace = id;
  // The new workspace is made before the old one is freed: when the engine returns null, the slot
  // still holds its earlier handle.
  GAUSS_Workspace *handle = ge::engine::GAUSS_CreateWorkspace(name);
  if (handle == nullptr) return ge_ReportEngineError("ge_CreateWorkspace");
  ge::core::WorkspaceSlot &slot = ge::core::Workspace(id);
  // Re-creating an id frees the workspace it held, so nothing leaks.
  if (slot.created != 0) ge::engine::GAUSS_FreeWorkspace(slot.handle);
  slot.handle = handle;
  slot.created = 1;
  slot.outputInitialized = 0;
  return 0;
}

// Clearing a number that holds no workspace succeeds and just resets the slot's flags.
GE_API(int) ge_ClearWorkspace(int id) {
  if (!InCreationRange(id)) return ge_ReportError(0, "ge_ClearWorkspace", "Index out of range");
  ge::core::WorkspaceSlot &slot = ge::core::Workspace(id);
  if (slot.created != 0) {
    ge::engine::GAUSS_FreeWorkspace(slot.handle);
    slot.handle = nullptr;
  }
  // With -1 as the current number, an operation on the current workspace is refused as "Invalid WS
  // ID" until another one is created or set.
  if (g_core.currentWorkspace == id) g_core.currentWorkspace = -1;
  slot.created = 0;
  slot.outputInitialized = 0;
  return 0;
}

GE_API(int) ge_SetWorkspace(int id) {
  // A refused id leaves the current workspace unchanged.
  if (ge_CheckWorkspaceID(id) != 0) return 1;
  g_core.currentWorkspace = id;
  return 0;
}

GE_API(void *) gegetworkspacehandle(int) { return nullptr; }

int ge_CheckWorkspaceID(int id) {
  ge::core::StartCheckedOperation();
  // The range is tested first because Workspace(id) indexes the slots without a check of its own.
  if (id < 1 || id > kMaxWorkspaceId) {
    ge::engine::GAUSS_SetError(ge::core::kEngineErrorInvalidId);
    return ge_ReportError(0, "ge_CheckWorkspaceID", "Invalid WS ID");
  }
  if (ge::core::Workspace(id).created == 0) {
    ge::engine::GAUSS_SetError(ge::core::kEngineErrorWorkspaceNotCreated);
    return ge_ReportError(0, "ge_CheckWorkspaceID", "WS not yet created");
  }
  return 0;
}
