// A temporary folder of the test's own for the engine's output file, which
// a paste sets up: the system's temporary folder is shared with others.
#ifndef VANTREL_TESTS_SUPPORT_PRIVATE_TEMP_H
#define VANTREL_TESTS_SUPPORT_PRIVATE_TEMP_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/environment.h"
#include "vantrel_ge.h"

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vt {

// While it lives, TMP and TMPDIR (where the engine's temporary files go)
// name a folder of this process, inherited by programs the test starts.
// The engine keeps its output file open until its workspace is cleared:
// clear it first, or the file and folder stay behind on Windows.
class PrivateTemp {
 public:
  PrivateTemp() {
#if defined(_WIN32)
    folder_ = testing::TempDir() + "vantrel_clipboard_" + std::to_string(_getpid());
    created_ = _mkdir(folder_.c_str()) == 0 || errno == EEXIST;
#else
    folder_ = testing::TempDir() + "vantrel_clipboard_" + std::to_string(getpid());
    created_ = mkdir(folder_.c_str(), 0700) == 0 || errno == EEXIST;
#endif
    SetEnvironment("TMP", folder_.c_str());
    SetEnvironment("TMPDIR", folder_.c_str());
  }
  ~PrivateTemp() {
    std::remove((folder_ + "/geout.txt").c_str());
#if defined(_WIN32)
    _rmdir(folder_.c_str());
#else
    rmdir(folder_.c_str());
#endif
  }
  PrivateTemp(const PrivateTemp &) = delete;
  PrivateTemp &operator=(const PrivateTemp &) = delete;

  bool created() const { return created_; }
  const std::string &folder() const { return folder_; }

 private:
  std::string folder_;
  bool created_ = false;
};

// Workspace 1, in error mode 0, with the engine's output file in a private
// folder: for tests whose pastes set up the engine output.
class PrivateTempWorkspaceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.created());
    ge_ErrorMode(0);
    ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  }
  void TearDown() override { ge_ClearWorkspace(1); }  // closes the engine output file

  PrivateTemp temp_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_PRIVATE_TEMP_H
