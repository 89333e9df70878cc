// POSIX parts of engine_library.h: dladdr and dlopen.
#if !defined(_WIN32)
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "engine_library.h"

namespace ge::engine {

namespace {

// dlerror()'s text, without the path it starts with when it names the file
// (the report names it already).
std::string LastLoaderError(const std::string &path) {
  const char *text = dlerror();
  std::string reason = text != nullptr ? text : "unknown reason";
  const std::string prefix = path + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return reason;
}

}  // namespace

bool EnginePathBesideBridge(std::string *path, std::string *problem) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&EnginePathBesideBridge), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    *problem = "the bridge's own file is unknown to the dynamic loader";
    return false;
  }
  // The loader keeps the name the library was opened by, which may be
  // relative to the directory current at that time.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) {
    *problem = std::string("the bridge's own file ") + info.dli_fname + " cannot be found";
    return false;
  }
  std::string folder(resolved);
  folder.erase(folder.find_last_of('/') + 1);
  *path = folder + kEngineFileName;
  return true;
}

LibraryHandle OpenLibrary(const std::string &path, std::string *problem) {
  // Lazily bound: a run binds only the system functions it calls (about a
  // sixth of a one-shot run's instructions went to binding all of them).
  // The engine is linked with every symbol resolved, and the loader still
  // checks the versions of the system libraries it needs here.
  void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) *problem = LastLoaderError(path);
  return library;
}

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

void *FindFunction(LibraryHandle library, const char *name) { return dlsym(library, name); }

void *FindFunctionIfLoaded(const std::string &path, const char *name) {
  void *library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void *function = dlsym(library, name);
  dlclose(library);  // only the reference RTLD_NOLOAD added
  return function;
}

}  // namespace ge::engine
#endif
