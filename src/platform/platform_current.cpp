#include <atomic>

#include "platform.h"

namespace ge::platform {

namespace {
// Null means Native(); kept as a pointer so that no constructor order matters.
std::atomic<Platform *> g_replacement{nullptr};
}  // namespace

Platform &Current() {
  Platform *replacement = g_replacement.load();
  return replacement != nullptr ? *replacement : Native();
}

Platform *Replace(Platform *replacement) {
  Platform *previous = g_replacement.exchange(replacement);
  return previous != nullptr ? previous : &Native();
}

}  // namespace ge::platform
