// POSIX stand-ins for the Windows services.
#include <sched.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

namespace ge::platform {

namespace {

class PosixPlatform final : public Platform {
 public:
  // No desktop to show a box on: the caption and text go to standard error,
  // and the "user" has closed the box when the write returns.
  void ShowMessage(const char *caption, const char *text) override {
    fprintf(stderr, "[%s] %s\n", caption, text);
    fflush(stderr);
  }

  void Sleep(int milliseconds) override {
    if (milliseconds <= 0) {
      sched_yield();
      return;
    }
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
  }

  int ProcessorCount() override {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      int count = CPU_COUNT(&set);
      if (count > 0) return count;
    }
#endif
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
  }
};

}  // namespace

Platform &Native() {
  // Never destroyed: the unload step may still need it at process exit.
  static PosixPlatform *const native = new PosixPlatform;
  return *native;
}

}  // namespace ge::platform
