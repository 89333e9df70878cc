// Engine code calls the sound and window helpers of the shipped library
// through its foreign-call statement.
#include <gtest/gtest.h>

#include <string>

#include "support/bridge_test.h"
#include "vantrel_ge.h"

namespace {

using vt::TakeOutput;

TEST(HelpersFromEngineCode, ReachTheLibrarysOwnExportsAndWriteTheResultSlot) {
  ge_ErrorMode(0);
  ASSERT_EQ(ge_CreateWorkspace(1, "Workspace#1"), 0);
  std::string code =
      "dlibrary vantrel_ge; "
      "r = 5; dllcall -r show_window(r, \"no window has this title 7d1e\", 1); "
      "format /rd 1,0; print r; print _dllresult; "
      "s = 9; dllcall -r play_sound(s, \"no such sound file 7d1e.wav\"); print s; print "
      "_dllresult;";
  ASSERT_EQ(ge_Exec(code.data(), 0, 0, 1), 0);
  EXPECT_EQ(TakeOutput(), "0\r\n0\r\n9\r\n0\r\n")
      << "show_window wrote 0.0; play_sound wrote nothing";
}

}  // namespace
