// The per-thread text buffer: each thread has its own, kept between calls,
// and a thread that ends gives it back.
#include "mtengrt/thread_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/heap_in_use.h"

namespace {

TEST(ThreadText, EachThreadKeepsItsOwnBufferBetweenCalls) {
  mtengrt::ThreadText() = "main";
  std::string *mainBuffer = &mtengrt::ThreadText();
  bool hadNoneAtStart = false;
  std::string *otherBuffer = nullptr;
  std::string otherSaw;
  std::thread other([&] {
    hadNoneAtStart = !mtengrt::ThreadHasText();
    otherSaw = mtengrt::ThreadText();
    mtengrt::ThreadText() = "other";
    otherBuffer = &mtengrt::ThreadText();
  });
  other.join();
  EXPECT_TRUE(hadNoneAtStart);
  EXPECT_EQ(otherSaw, "");
  EXPECT_NE(otherBuffer, mainBuffer);
  EXPECT_EQ(&mtengrt::ThreadText(), mainBuffer);
  EXPECT_EQ(mtengrt::ThreadText(), "main");
}

// Threads that filled their buffers and ended, many at once: the heap ends
// where it began, well below one thread's buffer per thread.
TEST(ThreadText, ThreadsThatEndedGaveTheirBuffersBack) {
  constexpr int kThreads = 64;
  constexpr int kRounds = 4;
  constexpr size_t kFill = 64 * 1024;
  auto round = [&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] { mtengrt::ThreadText().assign(kFill, 'x'); });
    }
    for (std::thread &thread : threads) thread.join();
  };
  round();  // the thread library's own first allocations
  long long before = vt::HeapInUse();
  for (int i = 0; i < kRounds; ++i) round();
  long long growth = vt::HeapInUse() - before;
  EXPECT_LT(growth, static_cast<long long>(kFill)) << "grown by " << growth << " bytes";
}

}  // namespace
