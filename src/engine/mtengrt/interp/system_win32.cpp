// Windows parts of system.h: the environment and LoadLibrary.
#if defined(_WIN32)
#include <windows.h>

#include <vector>

#include "system.h"

namespace mtengrt {
namespace interp {

std::string EnvGet(const std::string &name) {
  // Windows matches environment names without regard to case itself.
  const DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<char> buffer(needed);
  const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer.data(), needed);
  if (length == 0 || length >= needed) return std::string();
  return std::string(buffer.data(), length);
}

std::shared_ptr<Library> Library::Open(const std::string &name) {
  if (name.empty()) return nullptr;
  const bool hasSuffix = name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".dll") == 0;
  const std::string file = hasSuffix ? name : name + ".dll";
  HMODULE handle = nullptr;
  // Already loaded (the bridge): take another reference to it.
  if (GetModuleHandleExA(0, file.c_str(), &handle) && handle != nullptr) {
    return std::shared_ptr<Library>(new Library(handle));
  }
  const bool isPath = name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
  handle = LoadLibraryA((isPath ? ResolvePath(file) : file).c_str());
  if (handle == nullptr) return nullptr;
  return std::shared_ptr<Library>(new Library(handle));
}

Library::~Library() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void *Library::Find(const char *name) const {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace interp
}  // namespace mtengrt
#endif
