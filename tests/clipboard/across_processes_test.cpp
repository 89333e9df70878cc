// The real clipboard, shared with a second process: what one process
// copies the other pastes, both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform.h"
#include "support/bridge_test.h"
#include "support/private_temp.h"
#include "support/programs.h"
#include "vantrel_ge.h"

namespace {

using vt::OwnError;
using vt::TakeErrorText;

// Runs one clipboard request in the peer process; its exit status.
int Peer(const std::string &request) {
  std::string peer = vt::ProgramBeside("platform_peer");
  return ge::platform::Native().RunAndWait(peer.c_str(), {peer, "clipboard", request});
}

// Pastes set up the engine output in a private folder.
class AcrossProcesses : public vt::PrivateTempWorkspaceTest {};

TEST_F(AcrossProcesses, AMatrixCopiedInOneIsPastedInTheOther) {
  const double values[] = {1, -0.5, 12345678.25, 4, 5, 1e-9};
  ASSERT_EQ(ge_MatPut("m", 2, 3, values), 0);
  ASSERT_EQ(ge_Copy("m"), 0);
  // 1e-9 has no digit within the copy's eight decimals.
  EXPECT_EQ(Peer("paste-matrix 2 3 1 -0.5 12345678.25 4 5 0"), 0);
  EXPECT_EQ(Peer("paste-matrix 3 2 1 -0.5 12345678.25 4 5 0"), 1) << "the peer tells them apart";

  ASSERT_EQ(Peer("copy-matrix 3 1 7 8.125 -9"), 0);
  ASSERT_EQ(ge_Paste("y"), 0) << TakeErrorText();
  int rows = 0, cols = 0;
  ASSERT_EQ(ge_MatSize("y", &rows, &cols), 0);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 1);
  std::vector<double> pasted(3);
  ASSERT_EQ(ge_MatGet("y", pasted.data()), 0);
  EXPECT_EQ(pasted, (std::vector<double>{7, 8.125, -9}));
}

TEST_F(AcrossProcesses, AStringTravelsUnchangedAndAClearIsSeenByTheOther) {
  const std::string text = "say \"hi\"; x = 1";
  ASSERT_EQ(ge_StrPut("s", text.c_str()), 0);
  ASSERT_EQ(ge_Copy("s"), 0);
  EXPECT_EQ(Peer("paste-string " + text), 0);

  ASSERT_EQ(Peer("copy-string from the peer"), 0);
  ASSERT_EQ(ge_Paste("t"), 0);
  char pasted[32] = {};
  ASSERT_EQ(ge_StrGet("t", pasted), 0);
  EXPECT_STREQ(pasted, "from the peer");

  ASSERT_EQ(Peer("clear"), 0);
  EXPECT_EQ(ge_Paste("t"), 1);
  EXPECT_EQ(TakeErrorText(), OwnError("ge_Paste", "No text data on clipboard"));
  ASSERT_EQ(ge_Copy("s"), 0);
  ASSERT_EQ(geclear(), 0);
  EXPECT_EQ(Peer("paste-string " + text), 1) << "the peer finds the clipboard empty";
}

}  // namespace
