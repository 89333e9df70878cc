// Error numbers and texts: a text for every number the engine and the bridge
// use, a generic text for all others, the 128-byte bound, and error numbers
// kept per thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.h"

namespace enginetest {
namespace {

using ::testing::HasSubstr;

// The error-text buffer followed by a guard that GAUSS_ErrorText must not
// touch.
struct TextBuffer {
  // The guard is not zero, so a terminator written past the bound changes a guard byte and is
  // noticed.
  static constexpr char kGuard = '\x5a';
  TextBuffer() { std::memset(bytes, kGuard, sizeof bytes); }
  // Returns the text for a number after checking the returned pointer, the guard and the
  // terminator. The checks are EXPECTs because a GoogleTest ASSERT cannot be used in a function
  // that returns a value.
  std::string Text(int number) {
    EXPECT_EQ(GAUSS_ErrorText(bytes, number), bytes);
    for (std::size_t i = GAUSS_ERROR_TEXT_SIZE; i < sizeof bytes; ++i) {
      EXPECT_EQ(bytes[i], kGuard) << "number " << number << ", byte " << i;
    }
    // The search stops at the bound. Without a terminator there the result is an empty string,
    // since building one from bytes would read on into the guard.
    const void *end = std::memchr(bytes, '\0', GAUSS_ERROR_TEXT_SIZE);
    EXPECT_NE(end, nullptr) << "number " << number;
    return end != nullptr ? std::string(bytes) : std::string();
  }
  char bytes[GAUSS_ERROR_TEXT_SIZE + 64];
};

TEST(ErrorText, NamesEveryNumberInUse) {
  // Substrings are compared because a text can carry details after the fixed part, such as the
  // name of an undefined symbol. Numbers without a text of their own must appear in signed
  // decimal; INT_MIN is among them because its negation does not fit an int.
  const std::vector<std::pair<int, const char *>> cases = {
      {8, "Program text is empty"},
      {25, "Argument list not created"},
      {30, "Workspace not created"},
      {58, "Invalid id"},
      {482, "Engine already started"},
      {483, "Path too long"},
      {mtengrt::kNotInitialized, "Engine not initialized"},
      {mtengrt::kUnknownWorkspace, "Unknown workspace handle"},
      {mtengrt::kUnknownArgList, "Unknown argument list handle"},
      {mtengrt::kUnknownProgram, "Unknown program handle"},
      {mtengrt::kUndefinedSymbol, "Undefined symbol"},
      {mtengrt::kWrongSymbolType, "Symbol is of another type"},
      {mtengrt::kArgNumberOutOfRange, "Argument number out of range"},
      {mtengrt::kArgHoldsNoValue, "Argument holds no value"},
      {mtengrt::kInvalidDimensions, "Invalid dimensions"},
      {mtengrt::kOutOfMemory, "Out of memory"},
      {mtengrt::kNullArgument, "Null pointer argument"},
      {mtengrt::kSyntaxError, "Syntax error"},
      {mtengrt::kBadCompiledFile, "Not a compiled file of this engine"},
      {mtengrt::kUndefinedVariable, "Undefined symbol"},
      {mtengrt::kSingularMatrix, "Matrix singular"},
      {mtengrt::kStepBudgetExhausted, "step budget"},
      {mtengrt::kUndefinedProcedure, "Undefined procedure"},
      {mtengrt::kInvalidRecord, "Record not made by this engine"},
      {mtengrt::kInvalidName, "Invalid symbol name"},
      {mtengrt::kInternalError, "Internal engine error"},
      {12345, "Unknown error 12345"},
      {-7, "Unknown error -7"},
      {INT_MIN, "Unknown error -2147483648"},
      {INT_MAX, "Unknown error 2147483647"},
  };
  TextBuffer buffer;
  for (const auto &c : cases) EXPECT_THAT(buffer.Text(c.first), HasSubstr(c.second));
}

TEST(ErrorText, StaysInsideTheBufferForAnyNumber) {
  TextBuffer buffer;
  // The range takes in negative numbers, zero and numbers with and without a text; the ASSERT
  // stops at the first failure instead of reporting thousands.
  for (int number = -1000; number <= 5000; ++number) {
    ASSERT_LT(buffer.Text(number).size(), static_cast<std::size_t>(GAUSS_ERROR_TEXT_SIZE));
  }
  EXPECT_EQ(GAUSS_ErrorText(nullptr, 8), nullptr);
}

TEST(ErrorNumber, SuccessLeavesItAndFailuresSetIt) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("w");
  // A nonzero mark: a successful call that reset the number to 0 would be caught as well as one
  // that set another error.
  GAUSS_SetError(77);
  EXPECT_EQ(GAUSS_PutDouble(ws, 1, "x"), 0);
  EXPECT_EQ(GAUSS_GetError(), 77);
  EXPECT_EQ(GAUSS_GetMatrix(ws, "absent"), nullptr);
  EXPECT_EQ(GAUSS_GetError(), mtengrt::kUndefinedSymbol);
  GAUSS_Shutdown();
}

// Two threads set and provoke errors in turns; each sees only its own.
TEST(ErrorNumber, IsKeptPerThread) {
  std::mutex mutex;
  std::condition_variable changed;
  // Whose turn it is: the other thread acts at steps 1 and 3, the main thread at 0 and 2, so the
  // calls interleave the same way in every run.
  int step = 0;
  // The predicate covers a step reached before the wait began as well as spurious wakeups.
  const auto waitFor = [&](int wanted) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return step == wanted; });
  };
  // The step changes under the lock, so a waiter cannot miss the change between testing the
  // predicate and going to sleep.
  const auto advance = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++step;
    changed.notify_all();
  };

  // Neither start value is an expected result, so a read that did not happen shows up as a
  // failure.
  int seenByOtherAtStart = -1;
  int seenByOtherAtEnd = -1;
  std::thread other([&] {
    waitFor(1);
    // The main thread has already set 111, yet a new thread must start with 0.
    seenByOtherAtStart = GAUSS_GetError();
    GAUSS_Matrix(-1, 1, nullptr);  // fails: kInvalidDimensions
    advance();
    waitFor(3);
    seenByOtherAtEnd = GAUSS_GetError();
  });

  GAUSS_SetError(111);
  advance();  // step 1: the other thread looks and fails
  waitFor(2);
  EXPECT_EQ(GAUSS_GetError(), 111);
  GAUSS_SetError(222);
  advance();  // step 3
  // The two results are plain ints read without the mutex; the join orders the other thread's
  // writes before these reads.
  other.join();
  EXPECT_EQ(seenByOtherAtStart, 0);
  EXPECT_EQ(seenByOtherAtEnd, mtengrt::kInvalidDimensions);
  EXPECT_EQ(GAUSS_GetError(), 222);
}

}  // namespace
}  // namespace enginetest
