// Windows parts of engine_library.h: the module that holds the bridge, and
// LoadLibraryEx by full path.
#if defined(_WIN32)
#include <windows.h>

#include <string>
#include <vector>

#include "engine_library.h"

namespace ge::engine {

namespace {

// The system's text for an error code, as "<text> (error <code>)".
std::string SystemErrorText(DWORD code) {
  char *text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string reason = length != 0 && text != nullptr ? std::string(text, length) : "";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "unknown reason";
  return reason + " (error " + std::to_string(code) + ")";
}

// The full file name of `module`, however long.
bool ModuleFileName(HMODULE module, std::string *name) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return false;
    if (length < buffer.size()) {  // not truncated
      name->assign(buffer.data(), length);
      return true;
    }
    if (buffer.size() >= 32768) return false;  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool EnginePathBesideBridge(std::string *path, std::string *problem) {
  HMODULE bridge = nullptr;
  std::string file;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&EnginePathBesideBridge), &bridge) ||
      !ModuleFileName(bridge, &file)) {
    *problem = "the bridge's own file cannot be found: " + SystemErrorText(GetLastError());
    return false;
  }
  file.erase(file.find_last_of("\\/") + 1);
  *path = file + kEngineFileName;
  return true;
}

LibraryHandle OpenLibrary(const std::string &path, std::string *problem) {
  // No dialog box about a missing or damaged file: the caller reports it.
  DWORD savedMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &savedMode);
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  DWORD error = GetLastError();
  SetThreadErrorMode(savedMode, nullptr);
  if (library == nullptr) *problem = SystemErrorText(error);
  return library;
}

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

void *FindFunction(LibraryHandle library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void *FindFunctionIfLoaded(const std::string &path, const char *name) {
  HMODULE library = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &library)) {
    return nullptr;
  }
  return reinterpret_cast<void *>(GetProcAddress(library, name));
}

}  // namespace ge::engine
#endif
