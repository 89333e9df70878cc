// The operating-system services the bridge uses, behind one interface.
//
// Native() is the implementation for the system the library was built for
// (platform_posix.cpp or platform_win32.cpp; CMake picks one). Everything
// else reaches the services through Current(), which a test may point at a
// replacement to see what would have been shown or to skip real sleeps.
#ifndef VANTREL_PLATFORM_PLATFORM_H
#define VANTREL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ge::platform {

// The separator of directories in this system's file names.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows text in a modal message box with the given caption, no owner
  // window and a single OK button; returns when the user has closed it.
  virtual void ShowMessage(const char *caption, const char *text) = 0;

  // Sleeps for the given milliseconds; 0 yields the processor once.
  virtual void Sleep(int milliseconds) = 0;

  // The number of processors the process may run on (at least 1).
  virtual int ProcessorCount() = 0;

  // ---- Global atoms, shared by every process of the user's desktop ----

  // The number of the atom `name`, or 0 when there is none.
  virtual unsigned FindGlobalAtom(const char *name) = 0;
  // Adds one reference to `name`, creating the atom if needed: its number,
  // or 0 on failure.
  virtual unsigned AddGlobalAtom(const char *name) = 0;
  // Removes one reference from atom `number`; false on failure.
  virtual bool DeleteGlobalAtom(unsigned number) = 0;

  // ---- The clipboard, in plain text, shared likewise ----

  // Replaces what the clipboard holds by `text`. The clipboard is opened on
  // behalf of the top-level window titled `ownerTitle` when there is one.
  // False when the clipboard cannot be opened or written.
  virtual bool SetClipboardText(const char *text, const char *ownerTitle) = 0;
  // Stores the clipboard's plain text in *text; false when it holds none or
  // cannot be opened.
  virtual bool GetClipboardText(const char *ownerTitle, std::string *text) = 0;
  // Empties the clipboard, opened as SetClipboardText does; false when it
  // cannot be opened.
  virtual bool ClearClipboard(const char *ownerTitle) = 0;

  // ---- Top-level windows ----

  // The handle of a top-level window with exactly the title `title`, as a
  // number; 0 when there is none.
  virtual std::intptr_t FindTopLevelWindow(const char *title) = 0;
  // Gives the window `window` (from FindTopLevelWindow) the show state
  // `command` (the system's show-window codes); false when it is no window.
  virtual bool ShowTopLevelWindow(std::intptr_t window, int command) = 0;

  // ---- Sound, environment, programs ----

  // Plays a sound file and returns when it has ended; false when it cannot.
  virtual bool PlaySoundFile(const char *path) = 0;
  // Copies the value of the environment variable TEMP into buffer (of
  // `size` bytes): its length, or 0 when it is not set, is empty or does
  // not fit.
  virtual size_t TempDirectory(char *buffer, size_t size) = 0;
  // Starts `program`, found through the executable search path, with
  // `arguments` (the program's own name first) and waits for it to end:
  // its exit code, or -1 when it cannot be started.
  virtual int RunAndWait(const char *program, const std::vector<std::string> &arguments) = 0;
  // Shows the text file `file` in the plain-text viewer `program` (found
  // like RunAndWait's, given the file as its one argument) and waits for it
  // to end: its exit code, or -1 when no viewer can be started. Where the
  // system has no such program, a viewer of the desktop stands in.
  virtual int ShowTextFile(const char *program, const char *file) = 0;
  // Creates or empties the file `path` and writes `size` bytes of `data`
  // into it unchanged. False when it cannot be created or written, or when
  // `path` is a symbolic link or a file another user owns.
  virtual bool WriteTextFile(const char *path, const char *data, size_t size) = 0;
};

// A Platform that passes every call on to another one: a replacement
// derives from it and overrides only the services it changes.
class PlatformWrapper : public Platform {
 public:
  explicit PlatformWrapper(Platform *target) : target_(target) {}

  Platform *target() const { return target_; }

  void ShowMessage(const char *caption, const char *text) override {
    target_->ShowMessage(caption, text);
  }
  void Sleep(int milliseconds) override { target_->Sleep(milliseconds); }
  int ProcessorCount() override { return target_->ProcessorCount(); }
  unsigned FindGlobalAtom(const char *name) override { return target_->FindGlobalAtom(name); }
  unsigned AddGlobalAtom(const char *name) override { return target_->AddGlobalAtom(name); }
  bool DeleteGlobalAtom(unsigned number) override { return target_->DeleteGlobalAtom(number); }
  bool SetClipboardText(const char *text, const char *ownerTitle) override {
    return target_->SetClipboardText(text, ownerTitle);
  }
  bool GetClipboardText(const char *ownerTitle, std::string *text) override {
    return target_->GetClipboardText(ownerTitle, text);
  }
  bool ClearClipboard(const char *ownerTitle) override {
    return target_->ClearClipboard(ownerTitle);
  }
  std::intptr_t FindTopLevelWindow(const char *title) override {
    return target_->FindTopLevelWindow(title);
  }
  bool ShowTopLevelWindow(std::intptr_t window, int command) override {
    return target_->ShowTopLevelWindow(window, command);
  }
  bool PlaySoundFile(const char *path) override { return target_->PlaySoundFile(path); }
  size_t TempDirectory(char *buffer, size_t size) override {
    return target_->TempDirectory(buffer, size);
  }
  int RunAndWait(const char *program, const std::vector<std::string> &arguments) override {
    return target_->RunAndWait(program, arguments);
  }
  int ShowTextFile(const char *program, const char *file) override {
    return target_->ShowTextFile(program, file);
  }
  bool WriteTextFile(const char *path, const char *data, size_t size) override {
    return target_->WriteTextFile(path, data, size);
  }

 private:
  Platform *target_;
};

// The real services of this system.
Platform &Native();

// The services in use: Native() unless a test replaced them.
Platform &Current();

// Makes `replacement` (null: Native()) the services in use and returns the
// one used before. For tests; call it while no other thread uses the
// platform.
Platform *Replace(Platform *replacement);

}  // namespace ge::platform

#endif  // VANTREL_PLATFORM_PLATFORM_H
