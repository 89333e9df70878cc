// The load and unload steps, and the operations on the engine as a whole.
#include <stdint.h>
#include <string.h>

#include "core_state.h"
#include "engine_seam.h"
#include "error_output.h"
#include "errors.h"
#include "exec_state.h"
#include "input_hooks.h"
#include "output_buffers.h"
#include "platform.h"
#include "thread_stack.h"
#include "vantrel_ge.h"

namespace {
constexpr char kVersion[] = "5.1.5";
constexpr uint64_t kMissingValueBits = 0x7FFFFFFF00000000ULL;
}  // namespace

namespace ge::core {

CoreState g_core;

void LoadStep() {
  for (WorkspaceSlot &slot : g_core.workspaces) {
    slot.created = 0;
    slot.outputInitialized = 0;
  }
  for (ArgListSlot &slot : g_core.argLists) slot.created = 0;
  exec::ClearSlots();

  // Results are not examined: the loader is always told of success.
  pthread_attr_init(&g_core.threadAttributes);
  pthread_attr_setscope(&g_core.threadAttributes, PTHREAD_SCOPE_SYSTEM);
  pthread_attr_setdetachstate(&g_core.threadAttributes, PTHREAD_CREATE_JOINABLE);
  // 1023 live batch threads must fit beside a host that fills half of a
  // 32-bit address space (thread_stack.h).
  SetThreadStackSize(&g_core.threadAttributes);
  output::CreateKeys();
  exec::CreateInputMutex();
  ge_CreateOutputBuffer();
  ge_CreateStagingBuffer();
  output::ClearErrorOutput();
}

void UnloadStep() {
  // Threads detached for the library's part that have ended are joined
  // while the engine still holds their runs' lists.
  exec::JoinEndedAbandonedRuns();
  engine::GAUSS_Shutdown();
  pthread_attr_destroy(&g_core.threadAttributes);
  exec::DestroyInputMutex();
  // Deleting a key runs no destructor, so the unloading thread's own
  // buffers are released here.
  output::FreeThreadBuffers();
  output::DeleteKeys();
}

}  // namespace ge::core

GE_API(int) ge_Initialize(void) {
  int result = ge::engine::GAUSS_Initialize();
  if (result == 0 || result == GAUSS_ERROR_ALREADY_STARTED) return 0;
  return ge_ReportEngineError("ge_Initialize");
}

GE_API(int) ge_Shutdown(void) {
  ge::engine::GAUSS_Shutdown();
  return 0;
}

GE_API(int) ge_Version(char *buffer, int size) {
  constexpr int kLength = sizeof kVersion - 1;
  if (kLength > size) {
    if (buffer != nullptr && size >= 0) buffer[0] = '\0';
    return ge_ReportError(0, "ge_Version", "Insufficient space for version info");
  }
  if (buffer != nullptr) memcpy(buffer, kVersion, sizeof kVersion);
  return 0;
}

GE_API(int) ge_PathGet(char *buffer) {
  if (buffer != nullptr) ge::engine::GAUSS_GetHome(buffer);
  return 0;
}

GE_API(int) ge_PathSet(const char *path) {
  int result = ge::engine::GAUSS_SetHome(path);
  if (result == 0) return 0;
  if (result == GAUSS_ERROR_PATH_TOO_LONG) return ge_ReportEngineError("ge_PathSet: Path too long");
  return ge_ReportEngineError("ge_PathSet");
}

GE_API(int) ge_ProcessorInfo(int *count) {
  if (count != nullptr) *count = ge::platform::Current().ProcessorCount();
  return 0;
}

GE_API(int) ge_MissVal(double *value) {
  if (value != nullptr) memcpy(value, &kMissingValueBits, sizeof *value);
  return 0;
}

GE_API(int) ge_MissType(double value, int *isMissing) {
  // Compared by bits, so that no floating-point mode can change the answer:
  // all exponent bits set and a non-zero fraction, sign ignored.
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  constexpr uint64_t kExponent = 0x7FF0000000000000ULL;
  constexpr uint64_t kFraction = 0x000FFFFFFFFFFFFFULL;
  bool missing = (bits & kExponent) == kExponent && (bits & kFraction) != 0;
  if (isMissing != nullptr) *isMissing = missing ? 1 : 0;
  return 0;
}
