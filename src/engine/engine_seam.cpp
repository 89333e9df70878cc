#include "engine_seam.h"

namespace ge::engine {

// Function addresses are constant initializers: the tables are complete
// before any constructor of the library runs, so the load and unload steps
// may call the engine.
#define GE_ENGINE_ADDRESS_(ret, name, params, args) &::name,
static const Api kLinked = {GE_ENGINE_FUNCTIONS(GE_ENGINE_ADDRESS_)};
Api g_api = {GE_ENGINE_FUNCTIONS(GE_ENGINE_ADDRESS_)};
#undef GE_ENGINE_ADDRESS_

const Api &LinkedEngine() { return kLinked; }

}  // namespace ge::engine
