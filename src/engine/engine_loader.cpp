#include "engine_loader.h"

#include <stdio.h>

#include <type_traits>
#include <vector>

#include "errors.h"
#include "locks.h"

namespace ge::engine {

namespace {

// What a failing engine function of result type R gives.
template <typename R>
R Refused() {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return kEngineMissingError;
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define GE_STAND_IN_(ret, name, params, args) \
  ret StandIn_##name params { return Refused<ret>(); }
GE_ENGINE_ALL_FUNCTIONS(GE_STAND_IN_)
#undef GE_STAND_IN_
#pragma GCC diagnostic pop

// The three whose failure is more than a result: no symbol has a type, and
// the buffers the caller hands over hold a text.
int MissingSymbolType(GAUSS_Workspace *, const char *) { return GAUSS_TYPE_NONE; }

int MissingHome(char *buffer) {
  if (buffer != nullptr) buffer[0] = '\0';
  return kEngineMissingError;
}

char *MissingErrorText(char *buffer, int) {
  if (buffer == nullptr) return nullptr;
  snprintf(buffer, GAUSS_ERROR_TEXT_SIZE, "The engine library %s is missing or incomplete",
           kEngineFileName);
  return buffer;
}

constexpr Api MissingEngineTable() {
#define GE_STAND_IN_ADDRESS_(ret, name, params, args) &StandIn_##name,
  Api api = {GE_ENGINE_ALL_FUNCTIONS(GE_STAND_IN_ADDRESS_)};
#undef GE_STAND_IN_ADDRESS_
  api.GAUSS_GetSymbolType = &MissingSymbolType;
  api.GAUSS_GetHome = &MissingHome;
  api.GAUSS_ErrorText = &MissingErrorText;
  return api;
}

constexpr Api kMissingEngine = MissingEngineTable();

// The missing functions' names, the first few of them if there are many.
std::string NameList(const std::vector<const char *> &names) {
  constexpr size_t kShown = 6;
  std::string list;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i != 0) list += ", ";
    list += names[i];
  }
  if (names.size() > kShown) list += " and " + std::to_string(names.size() - kShown) + " more";
  return list;
}

}  // namespace

const Api &MissingEngine() { return kMissingEngine; }

EngineLoader::EngineLoader(const char *path) : path_(path) {}

static_assert(std::is_trivially_destructible_v<EngineLoader>,
              "the unload step may use a loader after the static objects are destroyed");

const Api &EngineLoader::Functions() {
  if (const Api *loaded = loaded_.load(std::memory_order_acquire)) return *loaded;
  bool loadedHere = false;
  {
    // Cancellation stays off while the lock is held: the first engine call
    // may come from an execution thread.
    core::NoCancelLock lock(lock_);
    if (loaded_.load(std::memory_order_relaxed) == nullptr) {
      Load();
      loadedHere = true;
      loaded_.store(problem_[0] == '\0' ? &functions_ : &kMissingEngine, std::memory_order_release);
    }
  }
  // Reported outside the lock: a message box waits for its user, and other
  // threads need not wait with it.
  if (loadedHere && problem_[0] != '\0') ge_ReportError(0, kLoadCaller, problem_);
  return *loaded_.load(std::memory_order_acquire);
}

void EngineLoader::Load() {
  // No exception may leave an engine call: memory running out here makes
  // a failed load like any other.
  try {
    std::string problem = TryLoad();
    snprintf(problem_, sizeof problem_, "%s", problem.c_str());
  } catch (...) {
    functions_ = Api{};
    snprintf(problem_, sizeof problem_, "Cannot load the engine library %s: out of memory",
             kEngineFileName);
  }
}

std::string EngineLoader::TryLoad() {
  std::string path = path_ != nullptr ? path_ : "", reason;
  if (path_ == nullptr && !EnginePathBesideBridge(&path, &reason)) {
    return "The engine library " + std::string(kEngineFileName) +
           " cannot be looked for: " + reason;
  }
  LibraryHandle library = OpenLibrary(path, &reason);
  if (library == nullptr) return "Cannot load the engine library " + path + ": " + reason;
  std::vector<const char *> missing;
#define GE_RESOLVE_(ret, name, params, args)                                       \
  functions_.name = reinterpret_cast<ret(*) params>(FindFunction(library, #name)); \
  if (functions_.name == nullptr) missing.push_back(#name);
  GE_ENGINE_FUNCTIONS(GE_RESOLVE_)
#undef GE_RESOLVE_
  // An extension the engine lacks keeps its stand-in.
#define GE_RESOLVE_OPTIONAL_(ret, name, params, args)                              \
  functions_.name = reinterpret_cast<ret(*) params>(FindFunction(library, #name)); \
  if (functions_.name == nullptr) functions_.name = kMissingEngine.name;
  GE_ENGINE_OPTIONAL_FUNCTIONS(GE_RESOLVE_OPTIONAL_)
#undef GE_RESOLVE_OPTIONAL_
  if (missing.empty()) return "";
  // An incomplete engine is not used at all: half an engine would fail in
  // ways no caller expects.
  CloseLibrary(library);
  functions_ = Api{};
  return "The engine library " + path + " lacks " + NameList(missing);
}

void EngineLoader::ShutdownIfPresent() {
  if (const Api *loaded = loaded_.load(std::memory_order_acquire)) {
    loaded->GAUSS_Shutdown();
    return;
  }
  void *shutdown = nullptr;
  try {  // an unload step must not throw; without memory it stops nothing
    std::string path = path_ != nullptr ? path_ : "", problem;
    if (path_ != nullptr || EnginePathBesideBridge(&path, &problem)) {
      shutdown = FindFunctionIfLoaded(path, "GAUSS_Shutdown");
    }
  } catch (...) {
    return;
  }
  if (shutdown != nullptr) reinterpret_cast<void (*)(void)>(shutdown)();
}

EngineLoader &EngineBesideBridge() {
  static EngineLoader loader;  // trivially destructible: never destroyed
  return loader;
}

}  // namespace ge::engine
