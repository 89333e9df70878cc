// The two reporters, the error modes and the error text.
#include "errors.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "core_state.h"
#include "gauss_api.h"
#include "output_buffers.h"
#include "registries.h"
#include "support/bridge_test.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"

namespace {

// A report takes one of three forms: no number for code 0, the system's number and text for
// another code, and the engine's number and text for an engine error. The spacing differs between
// them and is part of the format, and each reporter returns 1.
TEST(Reporters, ComposeTheThreeFormatsByteForByte) {
  ge_ErrorMode(0);
  EXPECT_EQ(ge_ReportError(0, "ge_Test", "Something failed"), 1);
  EXPECT_EQ(vt::TakeErrorText(), "Error:  called by ge_Test. \nError text:  Something failed ");

  // With a code other than 0 the third argument is ignored and strerror supplies the text.
  EXPECT_EQ(ge_ReportError(22, "ge_Test: pthread_create", "not used"), 1);
  EXPECT_EQ(vt::TakeErrorText(), "Error 22 called by ge_Test: pthread_create.  \nError text:  " +
                                     std::string(strerror(22)) + " ");

  // The engine reporter takes no number; it reads the error pending in the engine, so that must be
  // set first.
  GAUSS_SetError(58);
  EXPECT_EQ(ge_ReportEngineError("ge_Test: Step"), 1);
  EXPECT_EQ(vt::TakeErrorText(),
            "Error 58 called by ge_Test: Step:  \nError text:  " + vt::EngineErrorText(58) + " ");
}

TEST(Reporters, EveryModeButOneAppendsReportsBackToBack) {
  // Modes 2 and -1 behave like 0. Taking the text at the end of each round empties it for the next
  // mode.
  for (int mode : {0, 2, -1}) {
    ge_ErrorMode(mode);
    ge_ReportError(0, "first", "one");
    ge_ReportError(0, "second", "two");
    EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("first", "one") + vt::OwnError("second", "two"))
        << "mode " << mode;
  }
}

TEST(Reporters, ModeOneShowsAMessageBoxAndLeavesTheErrorText) {
  vt::PlatformRecorder platform;
  ge_ErrorMode(0);
  ge_ReportError(0, "earlier", "kept");
  std::string before = vt::state::ErrorText();
  // Clearing the status first shows that the 1 checked below comes from the report shown in the
  // box.
  vt::state::SetLastStatus(0);

  ge_ErrorMode(1);
  EXPECT_EQ(ge_ReportError(0, "ge_Version", "Insufficient space for version info"), 1);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].caption, "Vantrel_GE5");
  EXPECT_EQ(platform.messages()[0].text,
            vt::OwnError("ge_Version", "Insufficient space for version info"));
  EXPECT_EQ(vt::state::ErrorText(), before);
  EXPECT_EQ(vt::state::LastStatus(), 1);
}

TEST(Reporters, TakeOverTheEngineErrorOutputInEitherMode) {
  vt::PlatformRecorder platform;
  ge_ErrorMode(1);
  // Engine error output is held until the next report. The two pieces join without a separator and
  // follow that report after a line feed.
  ge_HookErrorOutput("engine: line 3");
  ge_HookErrorOutput(" failed");
  ge_ReportError(0, "shown", "box");
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text, vt::OwnError("shown", "box") + "\nengine: line 3 failed");

  ge_ErrorMode(0);
  // The box report has already used up the earlier output, so "second" is all that the engine
  // report picks up. The plain report after it finds nothing held and adds no line feed.
  ge_HookErrorOutput("second");
  GAUSS_SetError(30);
  ge_ReportEngineError("appended");
  ge_ReportError(0, "next", "plain");
  EXPECT_EQ(vt::TakeErrorText(), vt::EngineError(30, "appended", vt::EngineErrorText(30)) +
                                     "\nsecond" + vt::OwnError("next", "plain"));
}

TEST(Reporters, CutErrorOutputAtItsSizeAndTheErrorTextAtItsSize) {
  ge_ErrorMode(0);
  // Of 3000 bytes the first 1023 are held, and "lost" is dropped because no room is left.
  std::string flood(3000, 'e');
  ge_HookErrorOutput(flood.c_str());
  ge_HookErrorOutput("lost");
  ge_ReportError(0, "c", "t");
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("c", "t") + "\n" + std::string(1023, 'e'));

  std::string all;
  // The first ten reports take 47 bytes each and the other ninety 48, 4790 in all. The text keeps
  // the first 2047, so the cut falls inside report 42: the oldest reports survive and one may end
  // partway.
  for (int i = 0; i < 100; ++i) {
    std::string text = "report " + std::to_string(i);
    ge_ReportError(0, "many", text.c_str());
    all += vt::OwnError("many", text);
  }
  std::string errorText = vt::TakeErrorText();
  EXPECT_EQ(errorText.size(), 2047u);
  EXPECT_EQ(errorText, all.substr(0, 2047));
}

TEST(ErrorText, GetEmptiesItAndClearKeepsTheStatus) {
  ge_ErrorMode(0);
  ge_ReportError(0, "c", "t");
  int size = -1;
  // The size leaves out the terminator, so a buffer for the text needs one byte more.
  ge_ErrorSize(&size);
  EXPECT_EQ(size, static_cast<int>(vt::OwnError("c", "t").size()));
  EXPECT_EQ(vt::TakeErrorText(), vt::OwnError("c", "t"));
  EXPECT_EQ(vt::TakeErrorText(), "");
  ge_ErrorSize(&size);
  EXPECT_EQ(size, 0);

  ge_ReportError(0, "c", "t");
  // Clearing empties the text but leaves the status at 1, so the last failure can still be seen.
  EXPECT_EQ(ge_ErrorClear(), 0);
  EXPECT_STREQ(vt::state::ErrorText(), "");
  EXPECT_EQ(vt::state::LastStatus(), 1);
}

TEST(ErrorText, ASuccessfulIdCheckStartsAfresh) {
  ge_ErrorMode(0);
  ASSERT_EQ(ge_CreateWorkspace(1, "ws"), 0);
  ge_ReportError(0, "failed", "before");
  ASSERT_EQ(vt::state::LastStatus(), 1);
  // A check that passes resets both the status and the text, so an earlier report has to be read
  // before it.
  EXPECT_EQ(ge_CheckWorkspaceID(1), 0);
  EXPECT_EQ(vt::state::LastStatus(), 0);
  EXPECT_STREQ(vt::state::ErrorText(), "");
}

// Reports made by several threads at once each land whole.
TEST(ErrorText, ConcurrentReportsAreNeverTorn) {
  ge_ErrorMode(0);
  // A report is 61 bytes long here, so 4 times 8 reports make 1952 bytes and fit in the 2047 the
  // error text holds. Higher counts would cut the last report and look like a torn one.
  constexpr int kThreads = 4;
  constexpr int kReports = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread repeats its own letter, so a mix of two reports matches none of the expected
      // ones.
      std::string text(20, static_cast<char>('a' + t));
      for (int i = 0; i < kReports; ++i) ge_ReportError(0, "thread", text.c_str());
    });
  }
  for (auto &thread : threads) thread.join();

  std::string errorText = vt::TakeErrorText();
  int counts[kThreads] = {};
  size_t position = 0;
  // The text is walked one whole report at a time, trying each thread's report at the current
  // position.
  while (position < errorText.size()) {
    bool matched = false;
    for (int t = 0; t < kThreads && !matched; ++t) {
      std::string report = vt::OwnError("thread", std::string(20, static_cast<char>('a' + t)));
      if (errorText.compare(position, report.size(), report) == 0) {
        ++counts[t];
        position += report.size();
        matched = true;
      }
    }
    // This must be a fatal assertion: without a match the position does not advance and the loop
    // would never end.
    ASSERT_TRUE(matched) << "torn report at " << position << ": " << errorText.substr(position);
  }
  // Whole reports are not enough; the counts show that none was lost.
  for (int count : counts) EXPECT_EQ(count, kReports);
}

}  // namespace
