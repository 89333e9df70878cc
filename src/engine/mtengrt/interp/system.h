// What the interpreter needs of the operating system: thread cancellation
// state, file names and files, the environment, and foreign libraries. The
// platform-specific parts live in system_posix.cpp and system_win32.cpp.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_SYSTEM_H
#define VANTREL_ENGINE_MTENGRT_INTERP_SYSTEM_H

#include <cstddef>
#include <memory>
#include <string>

namespace mtengrt {
namespace interp {

// Disables cancellation of the calling thread for its lifetime. Every engine
// lock under which a cancellation point could be reached (file writes) is
// taken inside one, so a cancelled thread never dies holding it.
//
// Restoring the state may act on a cancellation that arrived meanwhile (at
// once, for a thread with asynchronous cancellation): the unwinding then
// starts in the destructor, which therefore must not be noexcept.
class NoCancel {
 public:
  NoCancel() noexcept;
  ~NoCancel() noexcept(false);
  NoCancel(const NoCancel &) = delete;
  NoCancel &operator=(const NoCancel &) = delete;

 private:
  int old_;
};

// A file name given to the engine as a path of this platform: `\` is a
// directory separator everywhere, and a relative name is taken from the
// engine's home path.
std::string ResolvePath(const std::string &name);

// Reads a whole file into `out`. False when it cannot be opened or read;
// fails with kTooLarge beyond `limit` bytes.
bool ReadWholeFile(const std::string &path, std::string &out, std::size_t limit);
// Creates or replaces a file with `data`. False on failure.
bool WriteWholeFile(const std::string &path, const std::string &data);

// The value of environment variable `name`, matched without regard to case;
// empty when it is not set. On POSIX systems `tmp` and `temp` fall back to
// TMPDIR, then /tmp.
std::string EnvGet(const std::string &name);

// A foreign library opened by `dlibrary`; closed when the last reference
// goes (a call in progress holds one).
class Library {
 public:
  // Opens the library `name` (see system_*.cpp for the search), or null.
  static std::shared_ptr<Library> Open(const std::string &name);
  ~Library();
  Library(const Library &) = delete;
  Library &operator=(const Library &) = delete;

  // The address of exported function `name`, or null.
  void *Find(const char *name) const;

 private:
  explicit Library(void *handle) noexcept : handle_(handle) {}
  void *handle_;
};

// Most pointer arguments a foreign call passes.
constexpr int kMaxForeignArgs = 10;

// Calls fn(args[0], ..., args[count - 1]) returning int, with the C calling
// convention, or __stdcall on 32-bit Windows (the convention of the bridge's
// engine-callable helpers there). REQUIRES: 0 <= count <= kMaxForeignArgs.
int CallForeign(void *fn, void *const *args, int count);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_SYSTEM_H
