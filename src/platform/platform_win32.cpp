// The Windows services, called for real.
#include <pthread.h>
#include <windows.h>

#include "platform.h"

namespace ge::platform {

namespace {

class Win32Platform final : public Platform {
 public:
  void ShowMessage(const char *caption, const char *text) override {
    MessageBoxA(nullptr, text, caption, MB_OK);
  }

  void Sleep(int milliseconds) override {
    ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  }

  // The processors of the process's affinity mask, as the thread library
  // counts them.
  int ProcessorCount() override {
    int count = pthread_num_processors_np();
    return count > 0 ? count : 1;
  }
};

}  // namespace

Platform &Native() {
  // Never destroyed: the unload step may still need it at process detach.
  static Win32Platform *const native = new Win32Platform;
  return *native;
}

}  // namespace ge::platform
