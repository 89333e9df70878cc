// Exported function: the cooperative stop of the calling thread's runs
// (engine_extensions.h). The checks themselves are in hooks.cpp.
#include "engine_extensions.h"
#include "error_numbers.h"
#include "hooks.h"

static_assert(static_cast<int>(mtengrt::kRunStopped) == static_cast<int>(MTENGRT_ERROR_RUN_STOPPED),
              "the exported number is the engine's own");

extern "C" {

int MTENGRT_WatchStop(const int *request) {
  mtengrt::WatchStopRequest(request);
  return 1;
}

}  // extern "C"
