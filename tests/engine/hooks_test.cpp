// The per-thread hook store and the output fallbacks. Nothing in the engine
// calls hooks yet (the interpreter will), so this program compiles the hook
// module in and tests it directly.
#include "mtengrt/hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "gauss_api.h"

namespace {

thread_local std::string t_received;
void Receive(const char *text) { t_received += text; }
int Key() { return 'k'; }

TEST(Hooks, EachThreadKeepsItsOwnHooks) {
  mtengrt::CurrentHooks().output = &Receive;
  mtengrt::CurrentHooks().inputChar = &Key;
  bool otherSawNone = false;
  std::thread other([&] {
    const mtengrt::Hooks &hooks = mtengrt::CurrentHooks();
    otherSawNone = hooks.output == nullptr && hooks.inputChar == nullptr &&
                   hooks.inputCharBlocking == nullptr && hooks.errorOutput == nullptr;
    mtengrt::CurrentHooks().output = &Receive;
  });
  other.join();
  EXPECT_TRUE(otherSawNone);
  EXPECT_EQ(mtengrt::CurrentHooks().output, &Receive);
  EXPECT_EQ(mtengrt::CurrentHooks().inputChar(), 'k');
  mtengrt::CurrentHooks() = mtengrt::Hooks();
}

TEST(Hooks, OutputGoesToTheHookOrElseToTheStandardStreams) {
  t_received.clear();
  mtengrt::CurrentHooks().output = &Receive;
  mtengrt::WriteOutput("to the hook");
  EXPECT_EQ(t_received, "to the hook");
  mtengrt::CurrentHooks() = mtengrt::Hooks();

  testing::internal::CaptureStdout();
  mtengrt::WriteOutput("to stdout");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout");
  testing::internal::CaptureStderr();
  mtengrt::WriteErrorOutput("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
  EXPECT_EQ(t_received, "to the hook");
}

}  // namespace
