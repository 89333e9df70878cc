// Named reads and writes of the process state, for tests: what a test
// checks or arranges in the core and execution tables goes through here,
// so that tests do not depend on how the tables are laid out.
#ifndef VANTREL_TESTS_SUPPORT_PROCESS_STATE_H
#define VANTREL_TESTS_SUPPORT_PROCESS_STATE_H

#include <pthread.h>

#include <thread>

#include "core_state.h"
#include "exec_state.h"

namespace vt::state {

// Error state.
inline int ErrorMode() { return ge::core::g_core.errorMode; }
inline int LastStatus() { return ge::core::g_core.lastStatus; }
inline void SetLastStatus(int status) { ge::core::g_core.lastStatus = status; }
inline const char *ErrorText() { return ge::core::g_core.errorText; }

// Workspace registry.
inline int EngineInitialized() { return ge::core::g_core.engineInitialized; }
// 0: the next workspace creation starts the engine, as the first does.
inline void SetEngineStarted(int started) { ge::core::g_core.engineInitialized = started; }
inline int CurrentWorkspace() { return ge::core::g_core.currentWorkspace; }
inline int WorkspaceCreated(int id) { return ge::core::g_core.workspaces[id].created; }
inline GAUSS_Workspace *WorkspaceHandle(int id) { return ge::core::g_core.workspaces[id].handle; }
inline int OutputInitialized(int id) { return ge::core::g_core.workspaces[id].outputInitialized; }
inline void SetOutputInitialized(int id, int value) {
  ge::core::g_core.workspaces[id].outputInitialized = value;
}

// Argument-list registry and the get cursor.
inline int CurrentArgList() { return ge::core::g_core.currentArgList; }
inline int ArgGetIndex() { return ge::core::g_core.argGetIndex; }
inline void SetArgGetIndex(int index) { ge::core::g_core.argGetIndex = index; }
inline int ArgListCreated(int id) { return ge::core::g_core.argLists[id].created; }
inline GAUSS_ArgList_t *InputList(int id) { return ge::core::g_core.argLists[id].inputList; }
inline GAUSS_ArgList_t *ResultList(int id) { return ge::core::g_core.argLists[id].resultList; }

// The attributes of every thread the library starts.
inline pthread_attr_t *ThreadAttributes() { return &ge::core::g_core.threadAttributes; }

// Execution mode, batch settings and slots.
inline int ExecMode() { return ge::exec::g_exec.execMode; }
inline int ThreadCount() { return ge::exec::g_exec.threadCount; }
inline void SetThreadCount(int count) { ge::exec::g_exec.threadCount = count; }
inline int SlotRunning(int slot) { return ge::exec::g_exec.slotRunning[slot]; }
inline const char *BatchResultName() { return ge::exec::g_exec.batchResultName; }
inline int BatchArgIndex() { return ge::exec::g_exec.batchArgIndex; }
inline int ThreadSafeFlag() { return ge::exec::g_exec.threadSafeFlag; }

// Whether the run last launched in a slot is still busy (false for a slot
// never used).
inline bool SlotBusy(int slot) {
  ge::exec::RunPtr run = ge::exec::SlotRun(slot);
  return run != nullptr && ge::exec::FlagsOf(*run).busy;
}

// The status the run last launched in a slot ended with (0 for a slot
// never used).
inline int SlotStatus(int slot) {
  ge::exec::RunPtr run = ge::exec::SlotRun(slot);
  return run != nullptr ? run->status.load() : 0;
}

// Waits (yielding) until the run of every slot has ended its body, or
// never got a thread.
inline void WaitUntilEveryRunEnded() {
  for (int slot = 0; slot < ge::exec::kSlotCount; ++slot) {
    while (SlotBusy(slot)) std::this_thread::yield();
  }
}

}  // namespace vt::state

#endif  // VANTREL_TESTS_SUPPORT_PROCESS_STATE_H
