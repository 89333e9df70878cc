#include "hooks.h"

#include <pthread.h>

#include <cstdio>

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

void LoopPoint() {
  BeforeHook();
  pthread_testcancel();
}

int CallInputHook(GAUSS_InputHook hook) {
  if (hook == nullptr) return 0;
  BeforeHook();
  return hook();
}

void WriteOutput(const char *text) { Write(t_hooks.output, stdout, text); }

void WriteErrorOutput(const char *text) { Write(t_hooks.errorOutput, stderr, text); }

}  // namespace mtengrt
