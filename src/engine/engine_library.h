// Finding and opening the engine library: the one place that knows how this
// system names a shared library, where the bridge's own file lies and how a
// library is opened by its full path (engine_library_posix.cpp,
// engine_library_win32.cpp).
//
// The engine is looked for beside the bridge, never through the system's
// search path: a host that loads the bridge by its full path from any folder,
// with any current directory, gets the engine that was shipped with it.
#ifndef VANTREL_ENGINE_ENGINE_LIBRARY_H
#define VANTREL_ENGINE_ENGINE_LIBRARY_H

#include <string>

namespace ge::engine {

// The engine library's file name on this system.
#if defined(_WIN32)
inline constexpr char kEngineFileName[] = "mtengrt.dll";
#else
inline constexpr char kEngineFileName[] = "libmtengrt.so";
#endif

// An opened library; released with CloseLibrary.
using LibraryHandle = void *;

// Stores in *path the full path of kEngineFileName in the folder of the
// module that holds the bridge's code: the bridge's shared library, or the
// program it is linked into. Returns false, with the reason in *problem,
// when that folder cannot be found.
bool EnginePathBesideBridge(std::string *path, std::string *problem);

// Opens the library at the full path `path`; the libraries it needs itself
// are looked for in its folder first. Null on failure, with the system's
// reason in *problem.
LibraryHandle OpenLibrary(const std::string &path, std::string *problem);

// Releases a library that OpenLibrary opened; null is ignored.
void CloseLibrary(LibraryHandle library);

// The address of the exported function `name` of `library`, or null.
void *FindFunction(LibraryHandle library, const char *name);

// The address of the exported function `name` of the library at `path` when
// the process has that library loaded already, else null. Loads nothing and
// keeps no reference, so it may be called from an unload step; the address
// is valid while whoever loaded the library keeps it.
void *FindFunctionIfLoaded(const std::string &path, const char *name);

}  // namespace ge::engine

#endif  // VANTREL_ENGINE_ENGINE_LIBRARY_H
