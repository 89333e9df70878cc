#include "input_hooks.h"

#include <pthread.h>

#include <cstdint>

#include "engine_seam.h"
#include "errors.h"
#include "locks.h"
#include "output_buffers.h"
#include "platform.h"
#include "run_stop.h"

namespace {

// Guarded by g_inputMutex. One character only: a new one replaces one that
// was not taken yet.
int32_t g_pendingInputChar = 0;
int32_t g_inputTimeout = ge::exec::kDefaultInputTimeout;
pthread_mutex_t g_inputMutex;

struct Poll {
  int32_t character;
  int32_t timeout;
};

// Takes the pending character, if any, and reads the time-out.
Poll TakePendingChar() {
  ge::core::NoCancelLock lock(g_inputMutex);
  Poll poll{g_pendingInputChar, g_inputTimeout};
  g_pendingInputChar = 0;
  return poll;
}

// The blocking hook's sleeps are no cancellation points: a cancellation
// request that arrives while it waits acts only after the hook returns.
void SleepWithoutCancellation(int milliseconds) {
  int savedState;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &savedState);
  ge::platform::Current().Sleep(milliseconds);
  pthread_setcancelstate(savedState, &savedState);
}

void YieldAndTestCancel() {
  ge::platform::Current().Sleep(0);
  pthread_testcancel();
}

}  // namespace

namespace ge::exec {

void CreateInputMutex() { pthread_mutex_init(&g_inputMutex, nullptr); }

void DestroyInputMutex() { pthread_mutex_destroy(&g_inputMutex); }

void InstallEngineHooks() {
  engine::GAUSS_HookProgramInputChar(ge_HookInputChar);
  engine::GAUSS_HookProgramInputCharBlocking(keyw);
  engine::GAUSS_HookProgramOutput(ge_HookOutput);
  engine::GAUSS_HookProgramErrorOutput(ge_HookErrorOutput);
}

}  // namespace ge::exec

int ge_SetInputChar(int code) {
  ge::core::NoCancelLock lock(g_inputMutex);
  g_pendingInputChar = code;
  return 0;
}

int ge_SetInputTimeout(int milliseconds) {
  ge::core::NoCancelLock lock(g_inputMutex);
  g_inputTimeout = milliseconds;
  return 0;
}

// A run whose stop was requested gets no key: the hooks return 0 at once,
// leaving any pending character for another run, and the engine ends the
// run as soon as the hook has returned. They check before the cancellation
// point, so that such a run is never cancelled inside the engine.
int ge_HookInputChar() {
  if (ge::exec::StopRequestedHere()) return 0;
  YieldAndTestCancel();
  return TakePendingChar().character;
}

int keyw() {
  if (ge::exec::StopRequestedHere()) return 0;
  YieldAndTestCancel();
  // Nominal, 50 per poll; 64 bits so that a wait without limit never wraps.
  int64_t countedWait = 0;
  for (;;) {
    if (ge::exec::StopRequestedHere()) return 0;
    Poll poll = TakePendingChar();
    // A character that arrived is returned, even in the poll that would
    // also have run out of time: the program got its key.
    if (poll.character != 0) return poll.character;
    SleepWithoutCancellation(ge::exec::kInputPollMilliseconds);
    countedWait += ge::exec::kInputPollMilliseconds;
    if (poll.timeout > 0 && countedWait > poll.timeout) {
      ge_ReportError(0, "keyw", "Time out period expired");
      return 0;
    }
  }
}
