#include "engine_seam.h"

#include "engine_loader.h"

namespace ge::engine {

namespace {

#define GE_FIRST_USE_(ret, name, params, args) \
  ret FirstUse_##name params { return EngineBesideBridge().Functions().name args; }
GE_ENGINE_ALL_FUNCTIONS(GE_FIRST_USE_)
#undef GE_FIRST_USE_

void ShutdownIfPresent() { EngineBesideBridge().ShutdownIfPresent(); }

// Function addresses are constant expressions: the table is complete before
// any constructor of the library runs, so the load and unload steps may call
// the engine.
constexpr Api FirstUseTable() {
#define GE_FIRST_USE_ADDRESS_(ret, name, params, args) &FirstUse_##name,
  Api api = {GE_ENGINE_ALL_FUNCTIONS(GE_FIRST_USE_ADDRESS_)};
#undef GE_FIRST_USE_ADDRESS_
  api.GAUSS_Shutdown = &ShutdownIfPresent;
  return api;
}

constexpr Api kFirstUse = FirstUseTable();

}  // namespace

Api g_api = kFirstUse;

const Api &EngineOnFirstUse() { return kFirstUse; }

}  // namespace ge::engine
