// POSIX parts of system.h: the environment and dlopen.
#if !defined(_WIN32)
#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "system.h"

extern char **environ;

namespace mtengrt {
namespace interp {

std::string EnvGet(const std::string &name) {
  // Matched without regard to case, as on Windows; the first match wins.
  for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char *equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const std::size_t length = static_cast<std::size_t>(equals - *entry);
    if (length == name.size() && strncasecmp(*entry, name.c_str(), length) == 0) {
      return std::string(equals + 1);
    }
  }
  if (strcasecmp(name.c_str(), "tmp") == 0 || strcasecmp(name.c_str(), "temp") == 0) {
    const char *tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : std::string("/tmp");
  }
  return std::string();
}

std::shared_ptr<Library> Library::Open(const std::string &name) {
  if (name.empty()) return nullptr;
  const bool isPath = name.find('/') != std::string::npos;
  const bool hasSuffix = name.find(".so") != std::string::npos;
  // A library already in the process (the bridge that loaded this engine)
  // is found first, whatever directory it came from.
  const std::string candidates[] = {
      isPath || hasSuffix ? name : "lib" + name + ".so",
      isPath || hasSuffix ? std::string() : name + ".so",
  };
  for (const std::string &candidate : candidates) {
    if (candidate.empty()) continue;
    if (void *handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      return std::shared_ptr<Library>(new Library(handle));
    }
  }
  for (const std::string &candidate : candidates) {
    if (candidate.empty()) continue;
    const std::string path = isPath ? ResolvePath(candidate) : candidate;
    if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return std::shared_ptr<Library>(new Library(handle));
    }
  }
  return nullptr;
}

Library::~Library() { dlclose(handle_); }

void *Library::Find(const char *name) const { return dlsym(handle_, name); }

}  // namespace interp
}  // namespace mtengrt
#endif
