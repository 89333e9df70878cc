// The one way the bridge reaches the engine.
//
// Every engine call of the bridge goes through the table `ge::engine::g_api`.
// It starts with entries that load the engine library beside the bridge at
// the first engine call and then forward to its functions (engine_loader.h).
// Tests replace entries of the table to make a chosen call fail, answer a
// chosen value or be counted, without another build of the bridge.
//
// Bridge code calls `engine::GAUSS_Xxx(...)`, which reads like a direct call
// of the engine function and forwards through the table.
#ifndef VANTREL_ENGINE_ENGINE_SEAM_H
#define VANTREL_ENGINE_ENGINE_SEAM_H

#include "engine_functions.h"

namespace ge::engine {

// One function pointer for each engine function.
struct Api {
#define GE_ENGINE_POINTER_(ret, name, params, args) ret(*name) params;
  GE_ENGINE_ALL_FUNCTIONS(GE_ENGINE_POINTER_)
#undef GE_ENGINE_POINTER_
};

// The engine beside the bridge: each entry gets the engine's function of
// its name, loading the engine library first if no call has yet. The one
// exception is GAUSS_Shutdown, which never loads it: stopping an engine that
// is not loaded does nothing.
const Api &EngineOnFirstUse();

// The table every bridge call goes through; starts as EngineOnFirstUse().
// Tests may overwrite entries while no other thread calls the engine.
extern Api g_api;

#define GE_ENGINE_FORWARD_(ret, name, params, args) \
  inline ret name params { return g_api.name args; }
GE_ENGINE_ALL_FUNCTIONS(GE_ENGINE_FORWARD_)
#undef GE_ENGINE_FORWARD_

}  // namespace ge::engine

#endif  // VANTREL_ENGINE_ENGINE_SEAM_H
