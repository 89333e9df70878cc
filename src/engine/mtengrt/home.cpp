#include "home.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "errors.h"
#include "gauss_api.h"

namespace mtengrt {
namespace {

// Constant-initialised (std::mutex has a constexpr constructor), so the home
// path works before and during any other static initialisation.
std::mutex g_homeMutex;
char g_home[GAUSS_HOME_BUFFER_SIZE] = {};

}  // namespace

void CopyHome(char *buffer) noexcept {
  std::lock_guard<std::mutex> lock(g_homeMutex);
  std::memcpy(buffer, g_home, sizeof g_home);
}

int SetHome(const char *path) noexcept {
  const std::size_t length = std::strlen(path);
  if (length + 1 > sizeof g_home) return kPathTooLong;
  std::lock_guard<std::mutex> lock(g_homeMutex);
  std::memcpy(g_home, path, length + 1);
  return kNoError;
}

void SetHomeToCurrentDirectoryIfUnset() noexcept {
  {
    std::lock_guard<std::mutex> lock(g_homeMutex);
    if (g_home[0] != '\0') return;
  }
  std::string directory;
  try {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) return;
    // On Windows a name the ANSI code page cannot hold fails to convert;
    // the home path then stays empty.
    directory = current.string();
  } catch (const std::exception &) {
    return;
  }
  if (directory.size() + 1 > sizeof g_home) return;
  std::lock_guard<std::mutex> lock(g_homeMutex);
  if (g_home[0] == '\0') std::memcpy(g_home, directory.c_str(), directory.size() + 1);
}

std::string Home() {
  std::lock_guard<std::mutex> lock(g_homeMutex);
  return std::string(g_home);
}

}  // namespace mtengrt
