// Setting and removing environment variables the same way on every system.
#ifndef VANTREL_TESTS_SUPPORT_ENVIRONMENT_H
#define VANTREL_TESTS_SUPPORT_ENVIRONMENT_H

#include <stdlib.h>

namespace vt {

// Sets variable `name` to `value`; null removes it.
inline void SetEnvironment(const char *name, const char *value) {
#if defined(_WIN32)
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_ENVIRONMENT_H
