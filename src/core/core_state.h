// Process-wide state of the core: error state, the workspace registry and
// the argument-list registry. One instance per process, `g_core`; the values
// it has before the load step are the values after load.
//
// Hosts call one operation at a time, but execution threads read and write
// the same words (a procedure call creates its result list from its own
// thread), so every word threads share is an atomic.
#ifndef VANTREL_CORE_CORE_STATE_H
#define VANTREL_CORE_CORE_STATE_H

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "gauss_api.h"

namespace ge::core {

constexpr int kMaxWorkspaceId = 64;
constexpr int kMaxArgListId = 1024;
constexpr int kErrorTextSize = 2048;  // 2047 characters and the terminator

struct WorkspaceSlot {
  GAUSS_Workspace *handle = nullptr;  // meaningful while created is 1
  std::atomic<int32_t> created{0};
  std::atomic<int32_t> outputInitialized{0};  // the engine output file is set up
};

// The lists are atomics: procedure calls on execution threads replace a
// result list while other threads may read the slot.
struct ArgListSlot {
  std::atomic<GAUSS_ArgList_t *> inputList{nullptr};   // filled by puts, read by procedure calls
  std::atomic<GAUSS_ArgList_t *> resultList{nullptr};  // a procedure call's results, read by gets
  std::atomic<int32_t> created{0};
};

struct CoreState {
  // Error state. errorText is guarded by the reporting lock (errors.cpp).
  std::atomic<int32_t> errorMode{1};
  std::atomic<int32_t> lastStatus{0};
  char errorText[kErrorTextSize] = {};

  // Workspace registry: slots for ids 0..64.
  std::atomic<int32_t> engineInitialized{0};
  std::atomic<int32_t> currentWorkspace{-1};
  WorkspaceSlot workspaces[kMaxWorkspaceId + 1];

  // Argument-list registry: slots for ids 1..1024 (index 0 unused).
  std::atomic<int32_t> currentArgList{-1};
  std::atomic<int32_t> argGetIndex{-1};  // the get cursor, one for the process
  ArgListSlot argLists[kMaxArgListId + 1];

  // Attributes of every thread the library starts: system scope, joinable,
  // the stack of thread_stack.h.
  pthread_attr_t threadAttributes = {};
};

extern CoreState g_core;

// The load and unload steps of the library, run once by the platform's
// loader notifications (library_entry.cpp) or by a program that links the
// bridge statically.
void LoadStep();
void UnloadStep();

}  // namespace ge::core

#endif  // VANTREL_CORE_CORE_STATE_H
