// The desktop services of the allocation-failure test, kept in memory: the
// clipboard, global atoms and written files stay in this process, viewers
// and sounds are not started, message boxes are counted. Its own
// bookkeeping is exempt from failing allocations; what a system service
// hands back to the bridge (the clipboard's text) is allocated as the real
// one allocates it, so that failure reaches the bridge.
#ifndef VANTREL_TESTS_ALLOC_MEMORY_DESKTOP_H
#define VANTREL_TESTS_ALLOC_MEMORY_DESKTOP_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "alloc/failing_allocator.h"
#include "platform.h"

namespace vt {

class MemoryDesktop : public ge::platform::PlatformWrapper {
 public:
  MemoryDesktop()
      : PlatformWrapper(&ge::platform::Native()), previous_(ge::platform::Replace(this)) {}
  ~MemoryDesktop() override { ge::platform::Replace(previous_); }
  MemoryDesktop(const MemoryDesktop &) = delete;
  MemoryDesktop &operator=(const MemoryDesktop &) = delete;

  void ShowMessage(const char *, const char *) override {}
  void Sleep(int) override {}

  unsigned FindGlobalAtom(const char *name) override {
    alloc::Exempt exempt;
    std::lock_guard<std::mutex> lock(mutex_);
    auto atom = atoms_.find(name);
    return atom != atoms_.end() ? atom->second : 0;
  }
  unsigned AddGlobalAtom(const char *name) override {
    alloc::Exempt exempt;
    std::lock_guard<std::mutex> lock(mutex_);
    unsigned &atom = atoms_[name];
    if (atom == 0) atom = nextAtom_++;
    return atom;
  }
  bool DeleteGlobalAtom(unsigned number) override {
    alloc::Exempt exempt;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto atom = atoms_.begin(); atom != atoms_.end(); ++atom) {
      if (atom->second != number) continue;
      atoms_.erase(atom);
      return true;
    }
    return false;
  }
  bool SetClipboardText(const char *text, const char *) override {
    alloc::Exempt exempt;
    std::lock_guard<std::mutex> lock(mutex_);
    clipboard_ = text;
    return true;
  }
  bool GetClipboardText(const char *, std::string *text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (clipboard_.empty()) return false;
    *text = clipboard_;  // may throw std::bad_alloc, as the system's copy may
    return true;
  }
  bool ClearClipboard(const char *) override {
    std::lock_guard<std::mutex> lock(mutex_);
    clipboard_.clear();
    return true;
  }
  bool WriteTextFile(const char *, const char *, size_t) override { return true; }
  int ShowTextFile(const char *, const char *) override { return 0; }
  int RunAndWait(const char *, const std::vector<std::string> &) override { return 0; }
  bool PlaySoundFile(const char *) override { return true; }
  std::intptr_t FindTopLevelWindow(const char *) override { return 0; }

 private:
  ge::platform::Platform *previous_;
  std::mutex mutex_;
  std::map<std::string, unsigned> atoms_;
  unsigned nextAtom_ = 0xC000;
  std::string clipboard_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_ALLOC_MEMORY_DESKTOP_H
