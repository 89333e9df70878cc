// What the fuzz targets of the bridge share: the bridge calls the engine
// linked into the target (with the execution limits of fuzz_support.h),
// and every operating-system service is answered in memory: a clipboard of
// the target's own, no message boxes, sleeps, sounds, windows, programs or
// files. A finding then lies in the bridge or the engine, never in the
// desktop, and runs do not disturb each other.
#ifndef VANTREL_FUZZ_BRIDGE_FUZZ_SUPPORT_H
#define VANTREL_FUZZ_BRIDGE_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core_state.h"
#include "engine_seam.h"
#include "fuzz_support.h"
#include "platform.h"
#include "vantrel_ge.h"

namespace fuzzsupport {

class MemoryPlatform : public ge::platform::Platform {
 public:
  void ShowMessage(const char *, const char *) override {}
  void Sleep(int) override {}
  int ProcessorCount() override { return 2; }
  unsigned FindGlobalAtom(const char *) override { return 0; }
  unsigned AddGlobalAtom(const char *) override { return 1; }
  bool DeleteGlobalAtom(unsigned) override { return true; }
  bool SetClipboardText(const char *text, const char *) override {
    clipboard = text;
    return true;
  }
  bool GetClipboardText(const char *, std::string *text) override {
    if (!clipboard) return false;
    *text = *clipboard;
    return true;
  }
  bool ClearClipboard(const char *) override {
    clipboard.reset();
    return true;
  }
  std::intptr_t FindTopLevelWindow(const char *) override { return 0; }
  bool ShowTopLevelWindow(std::intptr_t, int) override { return false; }
  bool PlaySoundFile(const char *) override { return false; }
  size_t TempDirectory(char *, size_t) override { return 0; }
  int RunAndWait(const char *, const std::vector<std::string> &) override { return -1; }
  int ShowTextFile(const char *, const char *) override { return -1; }
  bool WriteTextFile(const char *, const char *, size_t) override { return true; }

  std::optional<std::string> clipboard;  // none: the clipboard holds no text
};

inline MemoryPlatform &Desktop() {
  static MemoryPlatform platform;  // lives as long as the process
  return platform;
}

// Starts the bridge on the linked engine, with workspace 1 current.
inline void StartBridge() {
  StartEngineLimits();
#define FUZZ_LINKED_ENGINE_(ret, name, params, args) ge::engine::g_api.name = &::name;
  GE_ENGINE_ALL_FUNCTIONS(FUZZ_LINKED_ENGINE_)
#undef FUZZ_LINKED_ENGINE_
  ge::platform::Replace(&Desktop());
  ge::core::LoadStep();
  ge_ErrorMode(0);
  ge_CreateWorkspace(1, "Workspace#1");
}

// A broken invariant: a crash the fuzzer keeps, with what was wrong.
[[noreturn]] inline void Fail(const char *what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
inline void Check(bool holds, const char *what) {
  if (!holds) Fail(what);
}

// The error text stays within its 2047 characters, terminated, and its
// size agrees with it. Empties it.
inline void CheckErrorText() {
  int size = -1;
  ge_ErrorSize(&size);
  Check(size >= 0 && size <= 2047, "error size out of range");
  std::vector<char> text(2048 + 16, '\x7f');
  ge_ErrorGet(text.data());
  const void *end = std::memchr(text.data(), '\0', 2048);
  Check(end != nullptr, "error text not terminated within 2048 bytes");
  Check(static_cast<const char *>(end) - text.data() == size, "error size and text disagree");
}

// A reader of the fuzzer's bytes; past the end it gives zeros.
class Bytes {
 public:
  Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }
  double Double() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A dimension or index: mostly small, sometimes one of the values that
  // break careless arithmetic.
  int Dimension() {
    static const int kHostile[] = {0, -1, 1, 2147483647, -2147483647 - 1, 65536, 46341, 2048, 3};
    std::uint8_t b = Byte();
    if (b < 0xC0) return b % 8;
    return kHostile[b % (sizeof kHostile / sizeof kHostile[0])];
  }
  // A text of up to `limit` bytes, ended by a zero byte or the input.
  std::string Text(std::size_t limit) {
    std::string text;
    while (at_ < size_ && text.size() < limit) {
      char c = static_cast<char>(data_[at_++]);
      if (c == '\0') break;
      text += c;
    }
    return text;
  }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace fuzzsupport

#endif  // VANTREL_FUZZ_BRIDGE_FUZZ_SUPPORT_H
