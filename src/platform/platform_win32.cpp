// The Windows services, called for real.
#include <pthread.h>
#include <windows.h>
// mmsystem.h needs windows.h first.
#include <mmsystem.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform.h"

namespace ge::platform {

namespace {

// PlaySoundA's flag for "the name is a file name"; without SND_ASYNC the call
// returns when the sound has ended.
constexpr DWORD kSoundFromFile = 0x20000;
// GlobalAlloc flags of a clipboard block: movable and zero-initialized.
constexpr UINT kClipboardBlock = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Quotes one argument for a Windows command line, so that the started
// program's C runtime splits it back into the same string.
std::string Quoted(const std::string &argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

class Win32Platform final : public Platform {
 public:
  void ShowMessage(const char *caption, const char *text) override {
    MessageBoxA(nullptr, text, caption, MB_OK);
  }

  void Sleep(int milliseconds) override {
    ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  }

  // The processors of the process's affinity mask, as the thread library
  // counts them.
  int ProcessorCount() override {
    int count = pthread_num_processors_np();
    return count > 0 ? count : 1;
  }

  unsigned FindGlobalAtom(const char *name) override { return GlobalFindAtomA(name); }

  unsigned AddGlobalAtom(const char *name) override { return GlobalAddAtomA(name); }

  bool DeleteGlobalAtom(unsigned number) override {
    SetLastError(ERROR_SUCCESS);
    GlobalDeleteAtom(static_cast<ATOM>(number));
    return GetLastError() == ERROR_SUCCESS;
  }

  bool SetClipboardText(const char *text, const char *ownerTitle) override {
    size_t size = strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(kClipboardBlock, size);
    if (block == nullptr) return false;
    void *memory = GlobalLock(block);
    if (memory == nullptr) {
      GlobalFree(block);
      return false;
    }
    memcpy(memory, text, size);
    GlobalUnlock(block);
    if (!OpenClipboard(FindWindowA(nullptr, ownerTitle))) {
      GlobalFree(block);
      return false;
    }
    EmptyClipboard();
    // Once set, the block belongs to the clipboard.
    bool set = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    if (!set) GlobalFree(block);
    return set;
  }

  bool GetClipboardText(const char *ownerTitle, std::string *text) override {
    if (!IsClipboardFormatAvailable(CF_TEXT)) return false;
    if (!OpenClipboard(FindWindowA(nullptr, ownerTitle))) return false;
    bool got = false;
    HANDLE block = GetClipboardData(CF_TEXT);
    if (block != nullptr) {
      const char *memory = static_cast<const char *>(GlobalLock(block));
      if (memory != nullptr) {
        // The block may be larger than its text, and is not ours to trust.
        *text = std::string(memory, strnlen(memory, GlobalSize(block)));
        GlobalUnlock(block);
        got = true;
      }
    }
    CloseClipboard();
    return got;
  }

  bool ClearClipboard(const char *ownerTitle) override {
    if (!OpenClipboard(FindWindowA(nullptr, ownerTitle))) return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
  }

  std::intptr_t FindTopLevelWindow(const char *title) override {
    return reinterpret_cast<std::intptr_t>(FindWindowA(nullptr, title));
  }

  bool ShowTopLevelWindow(std::intptr_t window, int command) override {
    HWND handle = reinterpret_cast<HWND>(window);
    if (handle == nullptr || !IsWindow(handle)) return false;
    ShowWindow(handle, command);
    return true;
  }

  bool PlaySoundFile(const char *path) override {
    return PlaySoundA(path, nullptr, kSoundFromFile) != FALSE;
  }

  size_t TempDirectory(char *buffer, size_t size) override {
    DWORD length = GetEnvironmentVariableA("TEMP", buffer, static_cast<DWORD>(size));
    if (length == 0 || length >= size) {
      if (size > 0) buffer[0] = '\0';
      return 0;
    }
    return length;
  }

  int RunAndWait(const char *program, const std::vector<std::string> &arguments) override {
    char path[MAX_PATH];
    DWORD found = SearchPathA(nullptr, program, ".exe", MAX_PATH, path, nullptr);
    if (found == 0 || found >= MAX_PATH) return -1;
    std::string commandLine;
    for (const std::string &argument : arguments) {
      if (!commandLine.empty()) commandLine += ' ';
      commandLine += Quoted(argument);
    }
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
  }

  int ShowTextFile(const char *program, const char *file) override {
    return RunAndWait(program, {program, file});
  }

  bool WriteTextFile(const char *path, const char *data, size_t size) override {
    FILE *file = fopen(path, "wb");
    if (file == nullptr) return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
  }
};

}  // namespace

Platform &Native() {
  // Never destroyed: the unload step may still need it at process detach.
  static Win32Platform *const native = new Win32Platform;
  return *native;
}

}  // namespace ge::platform
