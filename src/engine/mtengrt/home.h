// The engine's home path: where relative file names given to the engine are
// taken from. Empty until the engine is first started; the start sets it to
// the process's current directory unless a path has been set. A shutdown
// keeps it. Guarded by its own mutex.
#ifndef VANTREL_ENGINE_MTENGRT_HOME_H
#define VANTREL_ENGINE_MTENGRT_HOME_H

#include <string>

namespace mtengrt {

// Copies the path with its terminator into buffer (GAUSS_HOME_BUFFER_SIZE
// bytes).
void CopyHome(char *buffer) noexcept;

// 0, or kPathTooLong (path unchanged) when path and terminator do not fit
// GAUSS_HOME_BUFFER_SIZE bytes. REQUIRES: path not null.
int SetHome(const char *path) noexcept;

// On start: the current directory becomes the home path if none is set (and
// if it fits).
void SetHomeToCurrentDirectoryIfUnset() noexcept;

std::string Home();

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_HOME_H
