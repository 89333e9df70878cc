// The home path: its first value, the 1024-byte limit, and that a shutdown
// keeps it. One sequence in one test, because the home path belongs to the
// process and outlives every start and stop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

// The home buffer followed by a guard that GAUSS_GetHome must not touch.
struct HomeBuffer {
  static constexpr char kGuard = '\x5a';
  HomeBuffer() { std::memset(bytes, kGuard, sizeof bytes); }
  std::string Get() {
    EXPECT_EQ(GAUSS_GetHome(bytes), 0);
    for (std::size_t i = GAUSS_HOME_BUFFER_SIZE; i < sizeof bytes; ++i) {
      EXPECT_EQ(bytes[i], kGuard) << "byte " << i;
    }
    EXPECT_NE(std::memchr(bytes, '\0', GAUSS_HOME_BUFFER_SIZE), nullptr);
    return std::string(bytes);
  }
  char bytes[GAUSS_HOME_BUFFER_SIZE + 64];
};

TEST(Home, StartsAtTheCurrentDirectoryAndHoldsPathsThatFit) {
  HomeBuffer buffer;
  EXPECT_EQ(buffer.Get(), "");  // nothing set, engine never started
  ASSERT_EQ(GAUSS_Initialize(), 0);
  EXPECT_EQ(buffer.Get(), std::filesystem::current_path().string());

  const std::string longest(GAUSS_HOME_BUFFER_SIZE - 1, 'a');
  const std::string tooLong(GAUSS_HOME_BUFFER_SIZE, 'b');
  ASSERT_EQ(GAUSS_SetHome(longest.c_str()), 0);
  EXPECT_EQ(buffer.Get(), longest);
  GAUSS_SetError(0);
  EXPECT_EQ(GAUSS_SetHome(tooLong.c_str()), GAUSS_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(GAUSS_GetError(), GAUSS_ERROR_PATH_TOO_LONG);
  EXPECT_EQ(buffer.Get(), longest);

  // A set path survives a stop and a start.
  ASSERT_EQ(GAUSS_SetHome("/data/project"), 0);
  GAUSS_Shutdown();
  ASSERT_EQ(GAUSS_Initialize(), 0);
  EXPECT_EQ(buffer.Get(), "/data/project");
  GAUSS_Shutdown();

  EXPECT_NE(GAUSS_SetHome(nullptr), 0);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kNullArgument);
  EXPECT_NE(GAUSS_GetHome(nullptr), 0);
  EXPECT_EQ(buffer.Get(), "/data/project");
}

}  // namespace
}  // namespace enginetest
