#include "hooks.h"

#include <pthread.h>

#include <cstdio>

#include "errors.h"

#if defined(__SANITIZE_ADDRESS__)
#define MTENGRT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MTENGRT_ASAN 1
#endif
#endif

#if defined(MTENGRT_ASAN)
extern "C" void __asan_handle_no_return(void);
#endif

namespace mtengrt {
namespace {

// Plain function pointers: trivially destructible thread-locals, which cost
// nothing at thread exit on any platform.
thread_local Hooks t_hooks;
// The int the thread's runs watch for a stop request; its owner keeps it
// valid while the thread calls the engine.
thread_local const int *t_stopRequest = nullptr;

void Write(GAUSS_OutputHook hook, std::FILE *fallback, const char *text) {
  if (text == nullptr) return;
  if (hook == nullptr) {
    std::fputs(text, fallback);
    std::fflush(fallback);
    return;
  }
  BeforeHook();
  hook(text);
}

}  // namespace

Hooks &CurrentHooks() noexcept { return t_hooks; }

void BeforeHook() noexcept {
#if defined(MTENGRT_ASAN)
  __asan_handle_no_return();
#endif
}

void WatchStopRequest(const int *request) noexcept { t_stopRequest = request; }

bool StopRequested() noexcept {
  const int *request = t_stopRequest;
  return request != nullptr && __atomic_load_n(request, __ATOMIC_ACQUIRE) != 0;
}

void EndRunIfStopRequested() {
  if (StopRequested()) Fail(kRunStopped);
}

void LoopPoint() {
  EndRunIfStopRequested();
  BeforeHook();
  pthread_testcancel();
}

int CallInputHook(GAUSS_InputHook hook) {
  if (hook == nullptr) return 0;
  EndRunIfStopRequested();
  BeforeHook();
  const int character = hook();
  // A hook that saw the request returns at once; the run ends here.
  EndRunIfStopRequested();
  return character;
}

void WriteOutput(const char *text) {
  EndRunIfStopRequested();
  Write(t_hooks.output, stdout, text);
}

void WriteErrorOutput(const char *text) {
  if (StopRequested()) return;
  Write(t_hooks.errorOutput, stderr, text);
}

}  // namespace mtengrt
