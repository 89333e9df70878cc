// Test double for the platform seam: while a PlatformRecorder lives, message
// boxes are recorded instead of shown, and sleeps are counted; they really
// sleep only when `realSleeps` is set. Every other service goes to the real
// platform.
#ifndef VANTREL_TESTS_SUPPORT_PLATFORM_RECORDER_H
#define VANTREL_TESTS_SUPPORT_PLATFORM_RECORDER_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"

namespace vt {

struct ShownMessage {
  std::string caption;
  std::string text;
};

class PlatformRecorder : public ge::platform::Platform {
 public:
  PlatformRecorder() : previous_(ge::platform::Replace(this)) {}
  ~PlatformRecorder() override { ge::platform::Replace(previous_); }

  void ShowMessage(const char *caption, const char *text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({caption, text});
  }
  void Sleep(int milliseconds) override {
    (milliseconds == 0 ? yields : sleeps)++;
    if (realSleeps) ge::platform::Native().Sleep(milliseconds);
  }
  int ProcessorCount() override { return processorCount; }

  unsigned FindGlobalAtom(const char *name) override { return Real().FindGlobalAtom(name); }
  unsigned AddGlobalAtom(const char *name) override { return Real().AddGlobalAtom(name); }
  bool DeleteGlobalAtom(unsigned number) override { return Real().DeleteGlobalAtom(number); }
  bool SetClipboardText(const char *text, const char *owner) override {
    return Real().SetClipboardText(text, owner);
  }
  bool GetClipboardText(const char *owner, std::string *text) override {
    return Real().GetClipboardText(owner, text);
  }
  bool ClearClipboard(const char *owner) override { return Real().ClearClipboard(owner); }
  std::intptr_t FindTopLevelWindow(const char *title) override {
    return Real().FindTopLevelWindow(title);
  }
  bool ShowTopLevelWindow(std::intptr_t window, int command) override {
    return Real().ShowTopLevelWindow(window, command);
  }
  bool PlaySoundFile(const char *path) override { return Real().PlaySoundFile(path); }
  size_t TempDirectory(char *buffer, size_t size) override {
    return Real().TempDirectory(buffer, size);
  }
  int RunAndWait(const char *program, const std::vector<std::string> &arguments) override {
    return Real().RunAndWait(program, arguments);
  }
  int ShowTextFile(const char *program, const char *file) override {
    return Real().ShowTextFile(program, file);
  }
  bool WriteTextFile(const char *path, const char *data, size_t size) override {
    return Real().WriteTextFile(path, data, size);
  }

  std::vector<ShownMessage> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

  std::atomic<bool> realSleeps{false};
  std::atomic<int> sleeps{0};  // calls with a positive duration
  std::atomic<int> yields{0};  // calls with 0
  int processorCount = 3;

 private:
  static ge::platform::Platform &Real() { return ge::platform::Native(); }

  ge::platform::Platform *previous_;
  mutable std::mutex mutex_;
  std::vector<ShownMessage> messages_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_PLATFORM_RECORDER_H
