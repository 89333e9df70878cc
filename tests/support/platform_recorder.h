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

class PlatformRecorder : public ge::platform::PlatformWrapper {
 public:
  PlatformRecorder()
      : PlatformWrapper(&ge::platform::Native()), previous_(ge::platform::Replace(this)) {}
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

  std::vector<ShownMessage> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

  std::atomic<bool> realSleeps{false};
  std::atomic<int> sleeps{0};  // calls with a positive duration
  std::atomic<int> yields{0};  // calls with 0
  int processorCount = 3;

 private:
  ge::platform::Platform *previous_;
  mutable std::mutex mutex_;
  std::vector<ShownMessage> messages_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_PLATFORM_RECORDER_H
