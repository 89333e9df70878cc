// The load step's state, and the operations on the engine as a whole.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <string.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core_state.h"
#include "gauss_api.h"
#include "output_buffers.h"
#include "support/bridge_test.h"
#include "support/engine_fake.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"

namespace {

// These values hold only while nothing has yet called into the library. Mode 1 is the starting
// mode, so a test that wants to read reports as text has to set another one, and -1 stands for no
// current workspace or list.
TEST(LoadStep, LeavesTheStateOfALoadedLibrary) {
  EXPECT_EQ(vt::state::ErrorMode(), 1);
  EXPECT_EQ(vt::state::LastStatus(), 0);
  EXPECT_STREQ(vt::state::ErrorText(), "");
  EXPECT_EQ(vt::state::EngineInitialized(), 0);
  EXPECT_EQ(vt::state::CurrentWorkspace(), -1);
  EXPECT_EQ(vt::state::CurrentArgList(), -1);
  EXPECT_EQ(vt::state::ArgGetIndex(), -1);
  for (int id = 0; id <= ge::core::kMaxWorkspaceId; ++id)
    EXPECT_EQ(vt::state::WorkspaceCreated(id), 0);
  // Workspace ids start at 0 and list ids at 1, hence the different starts of the two loops.
  for (int id = 1; id <= ge::core::kMaxArgListId; ++id) EXPECT_EQ(vt::state::ArgListCreated(id), 0);

  int scope = -1;
  int detachState = -1;
  pthread_attr_getscope(vt::state::ThreadAttributes(), &scope);
  pthread_attr_getdetachstate(vt::state::ThreadAttributes(), &detachState);
  EXPECT_EQ(scope, PTHREAD_SCOPE_SYSTEM);
  EXPECT_EQ(detachState, PTHREAD_CREATE_JOINABLE);

  // The loading thread's buffers, empty and of their initial sizes.
  ge::output::TextBuffer *output = ge::output::ThreadOutputBuffer();
  ge::output::TextBuffer *staging = ge::output::ThreadStagingBuffer();
  ASSERT_NE(output, nullptr);
  ASSERT_NE(staging, nullptr);
  EXPECT_EQ(output->capacity, 65536);
  EXPECT_EQ(staging->capacity, 16384);
  EXPECT_EQ(output->length, 0);
  EXPECT_EQ(staging->length, 0);
}

// The size counts characters without the terminator: "5.1.5" fits in 5 although six bytes are
// written, and 4 is refused.
struct VersionCase {
  int size;
  int status;
  const char *buffer;
};

class VersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, CopiesTheVersionOnlyWhenItFits) {
  ge_ErrorMode(0);
  char buffer[16];
  // The filler shows how far a call writes.
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ge_Version(buffer, GetParam().size), GetParam().status);
  // A refusal still writes an empty string, even for size 0, so the buffer needs room for one
  // byte.
  EXPECT_STREQ(buffer, GetParam().buffer);
  if (GetParam().status == 0) {
    EXPECT_EQ(buffer[6], '#') << "six bytes written";
    EXPECT_EQ(vt::TakeErrorText(), "");
  } else {
    EXPECT_EQ(vt::TakeErrorText(),
              vt::OwnError("ge_Version", "Insufficient space for version info"));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, VersionTest,
                         testing::Values(VersionCase{5, 0, "5.1.5"}, VersionCase{15, 0, "5.1.5"},
                                         VersionCase{4, 1, ""}, VersionCase{0, 1, ""}));

// A negative size differs from 0: not even the terminator is written.
TEST(Version, NegativeSizeWritesNothing) {
  ge_ErrorMode(0);
  char buffer[4] = {'#', '#', '#', '\0'};
  EXPECT_EQ(ge_Version(buffer, -1), 1);
  EXPECT_STREQ(buffer, "###");
}

TEST(MissingValue, HasTheAgreedBitPattern) {
  double value = 0;
  EXPECT_EQ(ge_MissVal(&value), 0);
  uint64_t bits;
  // The bits are compared because this value is a NaN, which is unequal to everything, itself
  // included.
  memcpy(&bits, &value, sizeof bits);
  EXPECT_EQ(bits, 0x7FFFFFFF00000000ULL);
}

// Copying the bytes keeps the bit pattern; a cast would convert the integer to a double of the
// same value.
double FromBits(uint64_t bits) {
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// A NaN has all exponent bits set and a nonzero fraction, whatever its sign. Infinity shares the
// exponent but has a zero fraction, so testing the exponent alone would wrongly count it as
// missing.
TEST(MissingValue, EveryNaNIsMissingAndNothingElse) {
  double missing = 0;
  ge_MissVal(&missing);
  const struct {
    double value;
    int isMissing;
  } cases[] = {
      {missing, 1},
      {-missing, 1},                         // sign bit set
      {FromBits(0x7FF0000000000001ULL), 1},  // signalling NaN
      {FromBits(0xFFF8000000000000ULL), 1},  // negative quiet NaN
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {0.0, 0},
      {-0.0, 0},
      {1.5, 0},
      {std::numeric_limits<double>::max(), 0},
      {std::numeric_limits<double>::denorm_min(), 0},
  };
  for (const auto &c : cases) {
    int isMissing = -1;
    EXPECT_EQ(ge_MissType(c.value, &isMissing), 0);
    EXPECT_EQ(isMissing, c.isMissing) << "value " << c.value;
  }
}

TEST(ProcessorInfo, ReportsWhatThePlatformCounts) {
  vt::PlatformRecorder platform;
  // The count is passed on from the platform layer, so the recorder can set it.
  platform.processorCount = 7;
  int count = 0;
  EXPECT_EQ(ge_ProcessorInfo(&count), 0);
  EXPECT_EQ(count, 7);
}

TEST(ProcessorInfo, CountsTheProcessorsOfTheAffinitySet) {
  // No recorder is in place here, so the real platform answers.
  int count = 0;
  ge_ProcessorInfo(&count);
#if defined(__linux__)
  // The affinity set can be smaller than the number of processors in the machine. Elsewhere just a
  // lower bound is checked.
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(count, CPU_COUNT(&set));
#else
  EXPECT_GE(count, 1);
#endif
}

TEST(Initialize, StartsTheEngineAndAcceptsOneAlreadyRunning) {
  EXPECT_EQ(ge_Initialize(), 0);
  EXPECT_EQ(ge_Initialize(), 0) << "the engine answers 482 the second time";
  EXPECT_EQ(vt::state::LastStatus(), 0);
  // ge_Initialize leaves this flag at 0, so the first workspace creation still goes through its
  // own start.
  EXPECT_EQ(vt::state::EngineInitialized(), 0) << "belongs to workspace creation";
}

// What the engine's start returns, and the status ge_Initialize must give for it.
struct StartCase {
  int engineResult;
  int status;
};

class InitializeTest : public testing::TestWithParam<StartCase> {};

// The override below captures nothing, so it reads its answer from here.
int g_engineResult = 0;

TEST_P(InitializeTest, ReportsEveryRefusalButAlreadyStarted) {
  ge_ErrorMode(0);
  vt::EngineFake engine;
  g_engineResult = GetParam().engineResult;
  engine.overrides.GAUSS_Initialize = [] {
    // The error is set as well as returned because the report takes its number from the engine.
    GAUSS_SetError(g_engineResult);
    return g_engineResult;
  };
  EXPECT_EQ(ge_Initialize(), GetParam().status);
  EXPECT_EQ(vt::state::LastStatus(), GetParam().status);
  std::string expected =
      GetParam().status == 0
          ? ""
          : vt::EngineError(g_engineResult, "ge_Initialize", vt::EngineErrorText(g_engineResult));
  EXPECT_EQ(vt::TakeErrorText(), expected);
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 1);
  EXPECT_EQ(engine.Calls("GAUSS_HookProgramOutput"), 0) << "installs no hooks";
}

// Of the nonzero answers tried, 482 alone passes. Its neighbour 483 and the negative -1 are
// refused.
INSTANTIATE_TEST_SUITE_P(EngineAnswers, InitializeTest,
                         testing::Values(StartCase{0, 0}, StartCase{482, 0}, StartCase{7, 1},
                                         StartCase{483, 1}, StartCase{-1, 1}));

TEST(Shutdown, StopsTheEngineAndChangesNothingElse) {
  ge_ErrorMode(0);
  // Creating a workspace sets the started flag, which shutdown is then seen to leave at 1.
  ASSERT_EQ(ge_CreateWorkspace(2, "kept"), 0);
  ASSERT_EQ(ge_CreateArgList(9), 0);
  ge_Version(nullptr, 1);  // leaves a report in the error text
  // The text is copied before the shutdown so that it can be compared afterwards. The refused call
  // also left the status at 1.
  std::string errorText = vt::state::ErrorText();

  vt::EngineFake engine;
  EXPECT_EQ(ge_Shutdown(), 0);
  EXPECT_EQ(engine.Calls("GAUSS_Shutdown"), 1);
  // One engine call in all means shutdown frees no workspaces or lists; the registries still name
  // them.
  EXPECT_EQ(engine.TotalCalls(), 1);
  EXPECT_EQ(vt::state::ErrorText(), errorText);
  EXPECT_EQ(vt::state::LastStatus(), 1);
  EXPECT_EQ(vt::state::CurrentWorkspace(), 2);
  EXPECT_EQ(vt::state::WorkspaceCreated(2), 1);
  EXPECT_EQ(vt::state::CurrentArgList(), 9);
  EXPECT_EQ(vt::state::ArgListCreated(9), 1);
  EXPECT_EQ(vt::state::EngineInitialized(), 1);

  // The engine is not started again by the next creation; ge_Initialize does.
  EXPECT_EQ(ge_CreateWorkspace(3, "after"), 1);
  // The flag still reads as started, so creation skips the start and fails in the stopped engine.
  // After ge_Initialize the same creation succeeds.
  EXPECT_EQ(engine.Calls("GAUSS_Initialize"), 0);
  EXPECT_EQ(ge_Initialize(), 0);
  EXPECT_EQ(ge_CreateWorkspace(3, "after"), 0);
}

TEST(HomePath, RoundTripsThroughTheEngine) {
  EXPECT_EQ(ge_PathSet("/srv/models"), 0);
  // ge_PathGet is given no size, so the caller must supply a buffer large enough for the path.
  char buffer[1024];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(ge_PathGet(buffer), 0);
  EXPECT_STREQ(buffer, "/srv/models");
}

TEST(HomePath, TooLongIsReportedUnderItsOwnCaller) {
  ge_ErrorMode(0);
  ASSERT_EQ(ge_PathSet("/kept"), 0);
  // The engine refuses this path with 483, the one error reported with "Path too long" added to
  // the caller. The earlier path stays in force.
  std::string tooLong(1024, 'p');
  EXPECT_EQ(ge_PathSet(tooLong.c_str()), 1);
  EXPECT_EQ(vt::TakeErrorText(),
            vt::EngineError(483, "ge_PathSet: Path too long", vt::EngineErrorText(483)));
  char buffer[1024];
  ge_PathGet(buffer);
  EXPECT_STREQ(buffer, "/kept");
}

TEST(HomePath, OtherRefusalsAreReportedUnderTheOperation) {
  ge_ErrorMode(0);
  vt::EngineFake engine;
  // Error 99 stands for a refusal other than 483, so the report carries the plain operation name.
  engine.overrides.GAUSS_SetHome = [](const char *) {
    GAUSS_SetError(99);
    return 99;
  };
  EXPECT_EQ(ge_PathSet("/x"), 1);
  EXPECT_EQ(vt::TakeErrorText(), vt::EngineError(99, "ge_PathSet", vt::EngineErrorText(99)));
}

}  // namespace
