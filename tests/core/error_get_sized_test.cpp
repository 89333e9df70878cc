// The error text taken into memory of a given size.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "errors.h"
#include "support/bridge_test.h"
#include "support/platform_recorder.h"
#include "support/process_state.h"

namespace {

using vt::OwnError;

constexpr char kGuardByte = '#';

std::string TooSmall(int needed, int given) {
  return OwnError("ge_ErrorGetSized", "Buffer too small: " + std::to_string(needed) +
                                          " bytes needed, " + std::to_string(given) + " given");
}

// The host sized its memory with ge_ErrorSize; a batch thread's report
// arrived before the get. Refused instead of written past the memory, the
// text stays and the size handed back lets the retry take it all.
TEST(ErrorGetSized, AReportArrivingAfterTheSizingIsRefusedAndKeptForTheRetry) {
  ge_ErrorMode(0);
  ge_ReportError(0, "first", "one");
  int size = -1;
  ge_ErrorSize(&size);
  std::vector<char> buffer(static_cast<size_t>(size) + 1 + 8, kGuardByte);
  ge_ReportError(0, "ge_Exec", "from a batch thread");
  const std::string both = OwnError("first", "one") + OwnError("ge_Exec", "from a batch thread");

  int needed = -1;
  EXPECT_EQ(ge_ErrorGetSized(buffer.data(), size + 1, &needed), 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], kGuardByte);
  EXPECT_EQ(buffer[static_cast<size_t>(size) + 1], kGuardByte);
  const std::string kept = both + TooSmall(static_cast<int>(both.size()) + 1, size + 1);
  EXPECT_EQ(needed, static_cast<int>(kept.size()) + 1) << "counts the refusal's own report";
  EXPECT_EQ(vt::state::LastStatus(), 1);

  buffer.assign(static_cast<size_t>(needed) + 1, kGuardByte);
  EXPECT_EQ(ge_ErrorGetSized(buffer.data(), needed, &needed), 0);
  EXPECT_EQ(std::string(buffer.data()), kept);
  EXPECT_EQ(buffer[static_cast<size_t>(needed)], kGuardByte);
  EXPECT_STREQ(vt::state::ErrorText(), "") << "emptied by the successful get";
}

TEST(ErrorGetSized, InMessageBoxModeTheTextStaysAsItWas) {
  vt::PlatformRecorder platform;
  ge_ErrorMode(0);
  ge_ReportError(0, "c", "t");
  const std::string text = OwnError("c", "t");
  ge_ErrorMode(1);
  char buffer[4];
  int needed = -1;
  EXPECT_EQ(ge_ErrorGetSized(buffer, sizeof buffer, &needed), 1);
  EXPECT_EQ(needed, static_cast<int>(text.size()) + 1);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text, TooSmall(needed, 4));
  EXPECT_EQ(vt::state::ErrorText(), text);
}

// The documented guarantee: 2048 bytes always take the whole error text.
TEST(ErrorGetSized, TheFullestErrorTextFits2048Bytes) {
  ge_ErrorMode(0);
  for (int i = 0; i < 100; ++i) ge_ReportError(0, "many", "reports");
  std::vector<char> buffer(2048 + 4, kGuardByte);
  int needed = -1;
  EXPECT_EQ(ge_ErrorGetSized(buffer.data(), 2048, &needed), 0);
  EXPECT_EQ(needed, 2048);
  EXPECT_EQ(strlen(buffer.data()), 2047u);
  EXPECT_EQ(buffer[2048], kGuardByte);

  EXPECT_EQ(ge_ErrorGetSized(nullptr, 0, &needed), 0) << "nothing to take";
  EXPECT_EQ(needed, 1);
  EXPECT_STREQ(vt::state::ErrorText(), "");
}

}  // namespace
