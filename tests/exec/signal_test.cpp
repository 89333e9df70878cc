// The signal flag, seen by this process and by a second one.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"
#include "support/platform_recorder.h"
#include "support/programs.h"
#include "vantrel_ge.h"

namespace {

double Set() {
  double result = -1;
  EXPECT_EQ(ge_SignalSet(&result), 0);
  return result;
}
double Get() {
  double result = -1;
  EXPECT_EQ(ge_SignalGet(&result), 0);
  return result;
}
double Clear() {
  double result = -1;
  EXPECT_EQ(ge_SignalClear(&result), 0);
  return result;
}

// The flag outlives processes: each test starts and ends with it off.
class SignalTest : public testing::Test {
 protected:
  void SetUp() override {
    while (Get() == 1.0) ASSERT_EQ(Clear(), 1.0);
  }
  void TearDown() override { SetUp(); }

  // Runs the second process with one request; its exit status.
  static int Peer(const char *request) {
    std::string peer = vt::ProgramBeside("platform_peer");
    return ge::platform::Native().RunAndWait(peer.c_str(), {peer, "signal", request});
  }
};

TEST_F(SignalTest, SetGetClearRoundTrip) {
  EXPECT_EQ(Get(), 0.0);
  double atom = Set();
  EXPECT_GE(atom, 49152.0);
  EXPECT_LE(atom, 65535.0);
  EXPECT_EQ(Get(), 1.0);
  EXPECT_EQ(Clear(), 1.0);
  EXPECT_EQ(Get(), 0.0);
  EXPECT_EQ(Clear(), 1.0) << "clearing a flag that is off";
  EXPECT_EQ(Get(), 0.0);
}

TEST_F(SignalTest, ASetDropsEveryEarlierReferenceSoOneClearTurnsItOff) {
  Set();
  Set();
  ge::platform::Native().AddGlobalAtom("Vantrel_GE signal");  // another holder's reference
  Set();
  EXPECT_EQ(Clear(), 1.0);
  EXPECT_EQ(Get(), 0.0);
}

TEST_F(SignalTest, AnotherProcessSeesSetsAndClears) {
  EXPECT_EQ(Peer("get"), 1) << "off for the peer";
  Set();
  EXPECT_EQ(Peer("get"), 0) << "on for the peer";
  EXPECT_EQ(Peer("clear"), 0);
  EXPECT_EQ(Get(), 0.0) << "the peer's clear is seen here";
  EXPECT_EQ(Peer("set"), 0);
  EXPECT_EQ(Get(), 1.0) << "and its set, after it has ended";
}

// A platform whose atom deletes fail.
class StuckAtoms : public vt::PlatformRecorder {
 public:
  bool DeleteGlobalAtom(unsigned) override { return false; }
};

TEST_F(SignalTest, FailedDeletesShowOnlyInTheResult) {
  Set();
  {
    StuckAtoms stuck;
    EXPECT_EQ(Set(), 0.0);
    EXPECT_EQ(Clear(), 0.0);
    EXPECT_EQ(Get(), 1.0);
    EXPECT_TRUE(stuck.messages().empty()) << "never reports";
  }
}

}  // namespace
