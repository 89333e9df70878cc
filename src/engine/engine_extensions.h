/*
 * Functions of our engine beyond those of gauss_api.h. Each is optional for
 * the bridge: it looks them up by name when it loads the engine and works as
 * before with an engine that lacks them.
 */
#ifndef VANTREL_ENGINE_ENGINE_EXTENSIONS_H
#define VANTREL_ENGINE_ENGINE_EXTENSIONS_H

#include "gauss_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The error number of a run that ended because its stop was requested. */
enum { MTENGRT_ERROR_RUN_STOPPED = 727 };

/*
 * Cooperative stop of the calling thread's runs. From this call on, every
 * GAUSS_Execute and GAUSS_CallProc on the calling thread watches *request:
 * once it is non-zero, the run ends at its next loop step (one in every 1024
 * steps), before or after its next call of an input hook, or at its next
 * output, failing with MTENGRT_ERROR_RUN_STOPPED. Everything the run held is
 * released as for any failure, and nothing is written to the error-output
 * hook for it. The int is read atomically and must stay valid as long as the
 * thread calls the engine; null stops watching. Returns 1.
 */
GAUSS_EXPORT int MTENGRT_WatchStop(const int *request);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_ENGINE_ENGINE_EXTENSIONS_H */
