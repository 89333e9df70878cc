// The engine library, loaded once at the first engine call.
//
// The bridge does not import the engine by name when it is loaded: a system
// looks for a library's imports in places of its own choosing (on Windows
// beside the host program, not beside the bridge), so a host that loads the
// bridge from any folder would not find the engine, or would find another
// copy. Instead the first engine call loads the engine library from the
// bridge's own folder and resolves every function by name.
//
// A missing library, or one that lacks a function, never makes the bridge
// fail to load: the call that tried the load reports what is missing, and
// from then on every engine call fails the way the engine itself fails
// (null handles and records, non-zero results), so the callers' usual
// reports follow.
#ifndef VANTREL_ENGINE_ENGINE_LOADER_H
#define VANTREL_ENGINE_ENGINE_LOADER_H

#include <pthread.h>
#include <stddef.h>

#include <atomic>
#include <string>

#include "engine_library.h"
#include "engine_seam.h"

namespace ge::engine {

// The error number, the result of failing int functions and the
// GAUSS_Initialize code of an engine that could not be loaded. No engine
// function gives it.
constexpr int kEngineMissingError = 481;

// The caller named in the report of a failed load.
inline constexpr char kLoadCaller[] = "ge_LoadEngine";

// The functions of an engine that could not be loaded: each fails at once.
const Api &MissingEngine();

// A loaded engine library stays loaded until the process ends, also when
// the bridge is unloaded: the bridge's unload step has stopped the engine,
// and a library must not be unloaded from another library's unload step on
// Windows. The loader has no destructor for the same reason, so that it
// serves the unload step whenever that runs, even after the static objects
// of the bridge are gone at process exit.
class EngineLoader {
 public:
  // Loads the library at the full path `path`; null stands for the engine
  // library in the folder of the module that holds the bridge.
  // REQUIRES: `path` outlives the loader.
  explicit EngineLoader(const char *path = nullptr);
  EngineLoader(const EngineLoader &) = delete;
  EngineLoader &operator=(const EngineLoader &) = delete;

  // The engine's functions. The first call, from whichever thread, loads
  // the library; calls made meanwhile by other threads wait for it. When
  // the library cannot be loaded or lacks a function, the result is
  // MissingEngine() and the call that tried the load has reported, through
  // ge_ReportError with caller kLoadCaller, the file and the missing
  // functions. The load is tried once.
  const Api &Functions();

  // Stops the engine if it is loaded: by this loader, or by anyone else in
  // the process from the same file. Never loads it, so that unloading a
  // bridge that made no engine call does not load the engine only to stop
  // it.
  void ShutdownIfPresent();

 private:
  // Opens the library and resolves every function into functions_; on
  // failure leaves problem_ describing it. REQUIRES: lock_ held, nothing
  // loaded yet.
  void Load();
  // Load's work: "" on success, else what is missing.
  std::string TryLoad();

  // The longest report of a failed load; longer ones are cut.
  static constexpr size_t kProblemSize = 2048;

  const char *const path_;           // as given: null for the engine beside the bridge
  char problem_[kProblemSize] = {};  // empty unless the load failed; set before loaded_
  Api functions_{};
  // Null until the load was tried, then functions_ or MissingEngine().
  // Written once under lock_, read without it.
  std::atomic<const Api *> loaded_{nullptr};
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
};

// The loader of the engine beside the bridge, which the table g_api starts
// with.
EngineLoader &EngineBesideBridge();

}  // namespace ge::engine

#endif  // VANTREL_ENGINE_ENGINE_LOADER_H
