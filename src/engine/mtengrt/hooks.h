// The input and output hooks of the calling thread. Each thread keeps its
// own four hooks (a program calls the hooks of the thread it runs on); they
// do not depend on the engine being started and survive a shutdown.
#ifndef VANTREL_ENGINE_MTENGRT_HOOKS_H
#define VANTREL_ENGINE_MTENGRT_HOOKS_H

#include "gauss_api.h"

namespace mtengrt {

struct Hooks {
  GAUSS_InputHook inputChar = nullptr;
  GAUSS_InputHook inputCharBlocking = nullptr;
  GAUSS_OutputHook output = nullptr;
  GAUSS_OutputHook errorOutput = nullptr;
};

// The calling thread's hooks, for the installers to set and the interpreter
// to call.
Hooks &CurrentHooks() noexcept;

// Writes `text` through the calling thread's output hook, or to standard
// output when it has none; WriteErrorOutput likewise through the error-output
// hook, or to standard error. The caller must hold no engine lock: a hook
// may block, or be where its thread is cancelled. Once the thread's stop is
// requested, WriteOutput ends the run (EndRunIfStopRequested) and
// WriteErrorOutput writes nothing: a stopped run is no program's fault.
void WriteOutput(const char *text);
void WriteErrorOutput(const char *text);

// Calls an input hook of the calling thread (0 when there is none). The same
// rule holds: no engine lock may be held. A stop requested before or during
// the hook ends the run.
int CallInputHook(GAUSS_InputHook hook);

// The cooperative stop (MTENGRT_WatchStop): the int the calling thread's
// runs watch, null for none.
void WatchStopRequest(const int *request) noexcept;
// Whether the calling thread's stop has been requested.
bool StopRequested() noexcept;
// Throws EngineError(kRunStopped) when it has. No engine lock may be held.
void EndRunIfStopRequested();

// To be called right before any hook runs. A hook is where the thread may be
// cancelled, and glibc's forced unwind then discards the frames below it
// without telling AddressSanitizer, whose poisoned stack would then confuse
// the next thread to get the same stack. In sanitizer builds this unpoisons
// the thread's stack first (as a throw does); otherwise it does nothing.
void BeforeHook() noexcept;

// The interpreter's loop point, reached every 1024 steps of a run: the place
// where a run whose stop was requested ends, and where a thread that runs a
// loop calling no hook can still be cancelled. No engine lock may be held.
void LoopPoint();

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_HOOKS_H
