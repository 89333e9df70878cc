// A clipboard of the test's own, in memory, that can refuse to open, and a
// workspace to copy from and paste into.
#ifndef VANTREL_TESTS_CLIPBOARD_CLIPBOARD_FIXTURE_H
#define VANTREL_TESTS_CLIPBOARD_CLIPBOARD_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/bridge_test.h"
#include "support/platform_recorder.h"
#include "vantrel_ge.h"

namespace vt {

// While it lives, the clipboard is a text in memory (none at the start).
// With `opens` false every clipboard call fails as a clipboard that another
// program holds open does.
class MemoryClipboard : public PlatformRecorder {
 public:
  bool SetClipboardText(const char *text, const char *owner) override {
    owners += std::string(owner) + ";";
    if (!opens) return false;
    this->text = text;
    return true;
  }
  bool GetClipboardText(const char *owner, std::string *out) override {
    owners += std::string(owner) + ";";
    if (!opens || !text) return false;
    *out = *text;
    return true;
  }
  bool ClearClipboard(const char *owner) override {
    owners += std::string(owner) + ";";
    if (!opens) return false;
    text.reset();
    return true;
  }

  bool opens = true;
  std::optional<std::string> text;  // none: the clipboard holds no text
  std::string owners;               // the owner title of every call, each followed by ';'
};

class ClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  }

  MemoryClipboard clipboard;
};

}  // namespace vt

#endif  // VANTREL_TESTS_CLIPBOARD_CLIPBOARD_FIXTURE_H
