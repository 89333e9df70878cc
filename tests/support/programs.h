// Programs built beside the running test program.
#ifndef VANTREL_TESTS_SUPPORT_PROGRAMS_H
#define VANTREL_TESTS_SUPPORT_PROGRAMS_H

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vt {

// The path of program `name` (without ".exe") in the running test
// program's folder.
inline std::string ProgramBeside(const std::string &name) {
  char path[4096] = {};
#if defined(_WIN32)
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  const std::string suffix = ".exe";
#else
  if (readlink("/proc/self/exe", path, sizeof path - 1) < 0) return name;
  const std::string suffix;
#endif
  std::string self = path;
  return self.substr(0, self.find_last_of("/\\") + 1) + name + suffix;
}

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_PROGRAMS_H
