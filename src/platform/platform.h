// The operating-system services the bridge uses, behind one interface.
//
// Native() is the implementation for the system the library was built for
// (platform_posix.cpp or platform_win32.cpp; CMake picks one). Everything
// else reaches the services through Current(), which a test may point at a
// replacement to see what would have been shown or to skip real sleeps.
#ifndef VANTREL_PLATFORM_PLATFORM_H
#define VANTREL_PLATFORM_PLATFORM_H

namespace ge::platform {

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
