// Exported functions: starting and stopping the engine, the calling thread's
// hooks, and the home path.
#include "api_guard.h"
#include "block_pool.h"
#include "errors.h"
#include "gauss_api.h"
#include "home.h"
#include "hooks.h"
#include "interp/kernels/kernel_pool.h"
#include "registry.h"

using mtengrt::Guard;
using mtengrt::GuardVoid;

extern "C" {

int GAUSS_Initialize(void) {
  return Guard(static_cast<int>(mtengrt::kInternalError), [] {
    const int result = mtengrt::Registry::Instance().Start();
    // Start reports failure by its result, not by throwing, so Guard would not set the error
    // number. Returning here also keeps a second start, which gives 482, from touching the block
    // pool or home path of the running engine.
    if (result != 0) {
      mtengrt::SetThreadError(result);
      return result;
    }
    mtengrt::OpenBlockPool();
    mtengrt::SetHomeToCurrentDirectoryIfUnset();
    return 0;
  });
}

void GAUSS_Shutdown(void) {
  GuardVoid([] {
    // Stop must come first, since it frees the values that have to be gone before the block pool
    // closes.
    mtengrt::Registry::Instance().Stop();
    mtengrt::kernels::StopKernelThreads();
    // Every workspace's values are freed by now: nothing stays cached.
    mtengrt::CloseBlockPool();
  });
}

void GAUSS_HookProgramInputChar(GAUSS_InputHook hook) { mtengrt::CurrentHooks().inputChar = hook; }

void GAUSS_HookProgramInputCharBlocking(GAUSS_InputHook hook) {
  mtengrt::CurrentHooks().inputCharBlocking = hook;
}

void GAUSS_HookProgramOutput(GAUSS_OutputHook hook) { mtengrt::CurrentHooks().output = hook; }

void GAUSS_HookProgramErrorOutput(GAUSS_OutputHook hook) {
  mtengrt::CurrentHooks().errorOutput = hook;
}

int GAUSS_GetHome(char *buffer) {
  return mtengrt::GuardStatus([&] {
    if (buffer == nullptr) mtengrt::Fail(mtengrt::kNullArgument);
    mtengrt::CopyHome(buffer);
  });
}

int GAUSS_SetHome(const char *path) {
  return mtengrt::GuardStatus([&] {
    if (path == nullptr) mtengrt::Fail(mtengrt::kNullArgument);
    const int result = mtengrt::SetHome(path);
    // Fail turns the result into an exception so that GuardStatus both sets and returns it. A path
    // of 1024 characters needs 1025 bytes with its terminator, so SetHome gives 483 and the caller
    // receives 483.
    if (result != 0) mtengrt::Fail(result);
  });
}

}  // extern "C"
