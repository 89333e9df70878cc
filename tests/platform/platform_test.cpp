// The platform layer's real services: global atoms and the clipboard shared
// with a second process, the environment, starting programs.
#include "platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/programs.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

ge::platform::Platform &Real() { return ge::platform::Native(); }

// Runs the peer process with one request; its exit status.
int Peer(const std::string &request, const std::string &argument) {
  // The peer's path goes in twice: as the program to start and as the first entry of the argument
  // list, which the peer receives as argv[0]. With the request and its argument that makes the
  // argc of 3 it insists on.
  std::string peer = vt::ProgramBeside("platform_peer");
  return Real().RunAndWait(peer.c_str(), {peer, request, argument});
}

// A name of this test run's own: atoms are shared by every process.
std::string AtomName(const char *what) {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
#if defined(_WIN32)
  unsigned long process = GetCurrentProcessId();
#else
  unsigned long process = static_cast<unsigned long>(getpid());
#endif
  // Joins test name, purpose and process id, as in "vantrel AreSharedWithAnotherProcess mine
  // 4711", so that two runs at the same time don't count each other's references.
  return std::string("vantrel ") + test->name() + " " + what + " " + std::to_string(process);
}

using vt::SetEnvironment;

TEST(GlobalAtoms, CountReferencesAndLiveWhileAnyIsLeft) {
  std::string name = AtomName("counted");
  ASSERT_EQ(Real().FindGlobalAtom(name.c_str()), 0u);
  unsigned number = Real().AddGlobalAtom(name.c_str());
  // String atoms are numbered from 0xC000 to 0xFFFF, the range Windows gives them.
  EXPECT_GE(number, 0xC000u);
  EXPECT_LE(number, 0xFFFFu);
  EXPECT_EQ(Real().AddGlobalAtom(name.c_str()), number) << "a second reference, same atom";
  EXPECT_EQ(Real().FindGlobalAtom(name.c_str()), number);
  // Two adds need two deletes: the reference count goes 1, 2, 1, 0, and only the last step makes
  // the name unknown.
  EXPECT_TRUE(Real().DeleteGlobalAtom(number));
  EXPECT_EQ(Real().FindGlobalAtom(name.c_str()), number) << "one reference is left";
  EXPECT_TRUE(Real().DeleteGlobalAtom(number));
  EXPECT_EQ(Real().FindGlobalAtom(name.c_str()), 0u);
}

TEST(GlobalAtoms, AreSharedWithAnotherProcess) {
  std::string mine = AtomName("mine");
  std::string theirs = AtomName("theirs");
  unsigned number = Real().AddGlobalAtom(mine.c_str());
  ASSERT_NE(number, 0u);
  EXPECT_EQ(Peer("find-atom", mine), 0) << "the other process sees it";
  // The peer looks the number up by name and drops the one reference this process took, so a
  // reference isn't tied to the process that added it.
  EXPECT_EQ(Peer("delete-atom", mine), 0);
  EXPECT_EQ(Real().FindGlobalAtom(mine.c_str()), 0u) << "and can remove it";

  EXPECT_EQ(Peer("find-atom", theirs), 1);
  ASSERT_EQ(Peer("add-atom", theirs), 0);
  // RunAndWait has returned, so the peer has already ended. The atom is still there and this test
  // has to delete it.
  unsigned added = Real().FindGlobalAtom(theirs.c_str());
  EXPECT_NE(added, 0u) << "an atom of another process outlives it";
  EXPECT_TRUE(Real().DeleteGlobalAtom(added));
}

TEST(Clipboard, PlainTextIsSharedWithAnotherProcess) {
  // Tabs and CR LF pairs must survive both the clipboard and the peer's command line, since each
  // side compares the whole text.
  const std::string text = "1\t2\r\n3\t4\r\n";
  ASSERT_TRUE(Real().SetClipboardText(text.c_str(), "GAUSS"));
  std::string back;
  ASSERT_TRUE(Real().GetClipboardText("GAUSS", &back));
  EXPECT_EQ(back, text);
  EXPECT_EQ(Peer("expect-clipboard", text), 0);
  EXPECT_EQ(Peer("expect-clipboard", "something else"), 1);

  ASSERT_EQ(Peer("set-clipboard", "from the peer"), 0);
  // The string still holds the earlier text, so this also shows that a paste replaces it instead
  // of appending.
  ASSERT_TRUE(Real().GetClipboardText("GAUSS", &back));
  EXPECT_EQ(back, "from the peer");
}

TEST(Environment, TempIsGivenOnlyWhenSetAndWhenItFits) {
  char buffer[256];
  SetEnvironment("TEMP", "/scratch/area");
  // The result is the length without the terminating null: 8 characters for "/scratch" and 5 for
  // "/area".
  EXPECT_EQ(Real().TempDirectory(buffer, sizeof buffer), 13u);
  EXPECT_STREQ(buffer, "/scratch/area");
  // The buffer still holds the path from the call before, so the empty string below shows that a
  // refused call clears it.
  EXPECT_EQ(Real().TempDirectory(buffer, 13), 0u) << "13 characters need 14 bytes";
  EXPECT_STREQ(buffer, "");
  SetEnvironment("TEMP", nullptr);
  EXPECT_EQ(Real().TempDirectory(buffer, sizeof buffer), 0u);
}

TEST(Programs, RunAndWaitGivesTheExitCodeOrMinusOne) {
  EXPECT_EQ(Peer("exit", "7"), 7);
  EXPECT_EQ(Peer("exit", "0"), 0);
  // A program that can't be started gives -1, distinct from the 0 and 7 that the peer returned.
  EXPECT_EQ(Real().RunAndWait("no-such-program-anywhere", {"no-such-program-anywhere"}), -1);
}

TEST(Windows, AnUntitledSearchFindsNothing) {
  const char *title = "no window has this title 5f3c";
  EXPECT_EQ(Real().FindTopLevelWindow(title), 0);
  EXPECT_FALSE(Real().ShowTopLevelWindow(Real().FindTopLevelWindow(title), 1));
}

#if !defined(_WIN32)
// The runtime folder points at a fresh folder of this test's own, which is
// removed with everything in it at the end, and the variable is restored, so
// that neither a reused process id nor a later test sees what this one made.
class PrivateFolder : public testing::Test {
 protected:
  void SetUp() override {
    const char *saved = getenv("XDG_RUNTIME_DIR");
    had_saved_ = saved != nullptr;
    if (had_saved_) saved_ = saved;
    std::string pattern = testing::TempDir() + "vantrel_private_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    SetEnvironment("XDG_RUNTIME_DIR", base_.c_str());
  }
  void TearDown() override {
    SetEnvironment("XDG_RUNTIME_DIR", had_saved_ ? saved_.c_str() : nullptr);
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }

  std::string base_;
  std::string saved_;
  bool had_saved_ = false;
};

// The shared folder is refused unless it is the user's own and private.
TEST_F(PrivateFolder, AFolderOthersMayUseOrALinkIsRefused) {
  const std::string &base = base_;
  std::string folder = base + "/vantrel";

  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  EXPECT_FALSE(Real().SetClipboardText("x", "GAUSS")) << "others have rights";
  EXPECT_EQ(Real().AddGlobalAtom("refused"), 0u);
  ASSERT_EQ(rmdir(folder.c_str()), 0);

  std::string elsewhere = base + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
  EXPECT_FALSE(Real().SetClipboardText("x", "GAUSS")) << "a symbolic link";
  ASSERT_EQ(unlink(folder.c_str()), 0);

  EXPECT_TRUE(Real().SetClipboardText("x", "GAUSS")) << "a fresh private folder is made";
  struct stat info;
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}
#endif

}  // namespace
