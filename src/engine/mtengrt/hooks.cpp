#include "hooks.h"

#include <cstdio>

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
  hook(text);
}

}  // namespace

Hooks &CurrentHooks() noexcept { return t_hooks; }

void WriteOutput(const char *text) { Write(t_hooks.output, stdout, text); }

void WriteErrorOutput(const char *text) { Write(t_hooks.errorOutput, stderr, text); }

}  // namespace mtengrt
