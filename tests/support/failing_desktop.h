// Test double for the platform seam: a desktop of the test's own, kept in
// memory, whose services can be made to fail on demand.
//
// While a FailingDesktop lives, global atoms, the clipboard and the files the
// bridge writes are kept in this object instead of the system's (which other
// processes share), message boxes are recorded, sleeps return at once and
// viewers are not started (they "end" with exit code 0). Everything else
// goes to the real platform.
//
// FailAt(call, n, persistent) makes the n-th call of one service from then
// on fail (and every later one when persistent), the way the system's would:
// no atom (0), false, or -1 for a viewer that cannot be started.
// FailAtCall(k, persistent) does the same for the k-th call of any of them.
#ifndef VANTREL_TESTS_SUPPORT_FAILING_DESKTOP_H
#define VANTREL_TESTS_SUPPORT_FAILING_DESKTOP_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"

namespace vt {

// The services of the platform that can fail.
enum class PlatformCall {
  kAddGlobalAtom,
  kDeleteGlobalAtom,
  kSetClipboardText,
  kGetClipboardText,
  kClearClipboard,
  kWriteTextFile,
  kShowTextFile,
};

inline const char *NameOf(PlatformCall call) {
  switch (call) {
    case PlatformCall::kAddGlobalAtom:
      return "AddGlobalAtom";
    case PlatformCall::kDeleteGlobalAtom:
      return "DeleteGlobalAtom";
    case PlatformCall::kSetClipboardText:
      return "SetClipboardText";
    case PlatformCall::kGetClipboardText:
      return "GetClipboardText";
    case PlatformCall::kClearClipboard:
      return "ClearClipboard";
    case PlatformCall::kWriteTextFile:
      return "WriteTextFile";
    case PlatformCall::kShowTextFile:
      return "ShowTextFile";
  }
  return "?";
}

class FailingDesktop : public ge::platform::PlatformWrapper {
 public:
  FailingDesktop()
      : PlatformWrapper(&ge::platform::Native()), previous_(ge::platform::Replace(this)) {}
  ~FailingDesktop() override { ge::platform::Replace(previous_); }
  FailingDesktop(const FailingDesktop &) = delete;
  FailingDesktop &operator=(const FailingDesktop &) = delete;

  void FailAt(PlatformCall call, int n, bool persistent) {
    Plan(static_cast<int>(call), n, persistent);
  }
  void FailAtCall(int k, bool persistent) { Plan(-1, k, persistent); }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    planN_ = 0;
  }

  // Calls failed since the last plan, and which services they were.
  std::vector<PlatformCall> failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }
  int failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(failures_.size());
  }

  // What the clipboard holds; the files written, by path.
  std::string clipboard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clipboard_;
  }
  void setClipboard(const std::string &text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clipboard_ = text;
  }
  std::map<std::string, std::string> files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
  }
  int messagesShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

  void ShowMessage(const char *, const char *) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++messages_;
  }
  void Sleep(int) override {}

  unsigned FindGlobalAtom(const char *name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto atom = atoms_.find(name);
    return atom != atoms_.end() ? atom->second.number : 0;
  }
  unsigned AddGlobalAtom(const char *name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kAddGlobalAtom)) return 0;
    Atom &atom = atoms_[name];
    if (atom.references++ == 0) atom.number = nextAtom_++;
    return atom.number;
  }
  bool DeleteGlobalAtom(unsigned number) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kDeleteGlobalAtom)) return false;
    for (auto atom = atoms_.begin(); atom != atoms_.end(); ++atom) {
      if (atom->second.number != number) continue;
      if (--atom->second.references == 0) atoms_.erase(atom);
      return true;
    }
    return false;
  }
  bool SetClipboardText(const char *text, const char *) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kSetClipboardText)) return false;
    clipboard_ = text;
    return true;
  }
  bool GetClipboardText(const char *, std::string *text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kGetClipboardText) || clipboard_.empty()) return false;
    *text = clipboard_;
    return true;
  }
  bool ClearClipboard(const char *) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kClearClipboard)) return false;
    clipboard_.clear();
    return true;
  }
  bool WriteTextFile(const char *path, const char *data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Fails(PlatformCall::kWriteTextFile)) return false;
    files_[path] = std::string(data, size);
    return true;
  }
  int ShowTextFile(const char *, const char *) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fails(PlatformCall::kShowTextFile) ? -1 : 0;
  }

 private:
  struct Atom {
    unsigned number = 0;
    int references = 0;
  };

  void Plan(int call, int n, bool persistent) {
    std::lock_guard<std::mutex> lock(mutex_);
    planCall_ = call;
    planN_ = n;
    persistent_ = persistent;
    calls_ = 0;
    failures_.clear();
  }

  // Whether this call of `call` fails; counts it. Called under mutex_.
  bool Fails(PlatformCall call) {
    if (planN_ == 0 || (planCall_ != -1 && planCall_ != static_cast<int>(call))) return false;
    int n = ++calls_;
    if (n < planN_ || (n > planN_ && !persistent_)) return false;
    failures_.push_back(call);
    return true;
  }

  ge::platform::Platform *previous_;
  mutable std::mutex mutex_;
  int planCall_ = -1;
  int planN_ = 0;
  bool persistent_ = false;
  int calls_ = 0;
  std::vector<PlatformCall> failures_;
  std::map<std::string, Atom> atoms_;
  unsigned nextAtom_ = 0xC000;
  std::string clipboard_;
  std::map<std::string, std::string> files_;
  int messages_ = 0;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_FAILING_DESKTOP_H
