#include <pthread.h>

#include <cstdio>

#include "errors.h"
#include "interp/diagnostics.h"
#include "interp/system.h"
#include "workspace.h"

namespace mtengrt {

OutputFile::~OutputFile() {
  // fclose is a cancellation point, and a destructor must not be left by
  // the unwinding of a cancelled thread. With cancellation disabled around
  // it, restoring the state acts on nothing for the deferred cancellation
  // that C++ code can live with.
  int old = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  CloseLocked();
  int ignored;
  pthread_setcancelstate(old, &ignored);
}

void OutputFile::CloseLocked() noexcept {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void OutputFile::Name(std::string path) {
  interp::NoCancel noCancel;
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();  // reopened under the new name by the next write
  path_ = std::move(path);
}

void OutputFile::Reset() {
  interp::NoCancel noCancel;
  std::lock_guard<std::mutex> lock(mutex_);
  if (path_.empty()) Fail(kOutputFileNotNamed);
  CloseLocked();
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) Fail(kFileError);
  on_ = true;
}

void OutputFile::SwitchOn() {
  interp::NoCancel noCancel;
  std::lock_guard<std::mutex> lock(mutex_);
  if (path_.empty()) Fail(kOutputFileNotNamed);
  on_ = true;
}

void OutputFile::SwitchOff() {
  interp::NoCancel noCancel;
  std::lock_guard<std::mutex> lock(mutex_);
  on_ = false;
  // Closed, so that whoever shows the file sees all of it.
  CloseLocked();
}

void OutputFile::Append(const char *text, std::size_t length) {
  interp::NoCancel noCancel;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!on_ || length == 0) return;
  if (file_ == nullptr) file_ = std::fopen(path_.c_str(), "ab");
  // Flushed at once: the file is shown by other programs while the engine
  // keeps it open, and a full disk shows now, not at the close.
  const bool written =
      file_ != nullptr && std::fwrite(text, 1, length, file_) == length && std::fflush(file_) == 0;
  if (written) return;
  // Reported once: the output is switched off until it is switched on again.
  CloseLocked();
  on_ = false;
  interp::ThrowWhat(kFileError, interp::Shown(path_));
}

}  // namespace mtengrt
