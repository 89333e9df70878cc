/*
 * Holds the system services that both platforms share: a cancellation guard, path resolution,
 * whole-file reading and writing, and calls to foreign functions. ResolvePath only rewrites a
 * name, and the file functions open the path exactly as given, so a caller resolves the name
 * first. Ordinary file errors come back as false, while a file over the limit or a bad argument
 * count goes through Fail.
 */
#include <pthread.h>

#include <cstdio>

#include "../errors.h"
#include "../home.h"
#include "system.h"

namespace mtengrt {
namespace interp {

NoCancel::NoCancel() noexcept : old_(PTHREAD_CANCEL_ENABLE) {
  // Saves the previous state, so guards can nest: an inner one puts back "disabled" and only the
  // outermost enables cancellation again.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_);
}

NoCancel::~NoCancel() noexcept(false) {
  int ignored;
  pthread_setcancelstate(old_, &ignored);
}

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsolute(const std::string &name) {
  if (!name.empty() && IsSeparator(name[0])) return true;
#if defined(_WIN32)
  // Any name with a colon in second place counts, so `C:x` isn't joined to the home path either.
  if (name.size() >= 2 && name[1] == ':') return true;  // drive letter
#endif
  return false;
}

}  // namespace

std::string ResolvePath(const std::string &name) {
#if defined(_WIN32)
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  std::string path = name;
  for (char &c : path) {
    if (IsSeparator(c)) c = separator;
  }
  // An empty name stays empty and doesn't turn into the home directory.
  if (path.empty() || IsAbsolute(path)) return path;
  std::string home = Home();
  if (home.empty()) return path;
  // On POSIX, home `/opt/app` and name `data\x.txt` give `/opt/app/data/x.txt`.
  if (!IsSeparator(home.back())) home += separator;
  return home + path;
}

bool ReadWholeFile(const std::string &path, std::string &out, std::size_t limit) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  // Takes 64 KB of stack, a quarter of the 256 KB threads that run programs.
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    if (n == 0) {
      // A count of zero means either end of file or an error, and only ferror tells them apart.
      // After an error `out` keeps what was read so far.
      ok = std::ferror(file) == 0;
      break;
    }
    // Checked before appending, so `out` never grows past the limit; the file is closed first
    // because Fail doesn't come back here.
    if (out.size() + n > limit) {
      std::fclose(file);
      Fail(kTooLarge);
    }
    out.append(buffer, n);
  }
  std::fclose(file);
  return ok;
}

bool WriteWholeFile(const std::string &path, const std::string &data) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  // Closing flushes the buffer, so a full disk may show only now. It's a separate statement so
  // that the file is closed even after a short write.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

#if defined(_WIN32) && !defined(_WIN64)
#define MTENGRT_FOREIGN __stdcall
#else
#define MTENGRT_FOREIGN
#endif

// The cast must name exactly `count` parameters: under __stdcall the callee removes its arguments
// from the stack, and a wrong number would leave the stack pointer off.
int CallForeign(void *fn, void *const *a, int count) {
  using P = void *;
  switch (count) {
    case 0:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)()>(fn)();
    case 1:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P)>(fn)(a[0]);
    case 2:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P)>(fn)(a[0], a[1]);
    case 3:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P)>(fn)(a[0], a[1], a[2]);
    case 4:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P)>(fn)(a[0], a[1], a[2], a[3]);
    case 5:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P)>(fn)(a[0], a[1], a[2], a[3],
                                                                         a[4]);
    case 6:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P, P)>(fn)(a[0], a[1], a[2], a[3],
                                                                            a[4], a[5]);
    case 7:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P, P, P)>(fn)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P, P, P, P)>(fn)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P, P, P, P, P)>(fn)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    case 10:
      return reinterpret_cast<int(MTENGRT_FOREIGN *)(P, P, P, P, P, P, P, P, P, P)>(fn)(
          a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    default:
      Fail(kBadArgument);
  }
}

}  // namespace interp
}  // namespace mtengrt
