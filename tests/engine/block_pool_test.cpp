// The engine's cache of large blocks: which sizes it keeps and in what
// capacity, reuse across threads, its limits, closing it at shutdown, and
// records built on reused blocks.
#include "mtengrt/block_pool.h"

#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <sys/resource.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gauss_api.h"
#include "mtengrt/interp/kernels/dense_kernels.h"
#include "mtengrt/interp/kernels/parallel_kernels.h"
#include "mtengrt/records.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace mtengrt {
namespace {

// Every test starts and ends with an empty, open cache.
class BlockPool : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    CloseBlockPool();
    OpenBlockPool();
  }
};

constexpr std::size_t kKiB = 1024;

#if defined(__GLIBC__)
// The calling thread's page faults so far.
long ThreadFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}
#endif
constexpr std::size_t kMiB = 1024 * kKiB;

TEST_F(BlockPool, CapacityHoldsTheRequestAndWastesAtMostAQuarter) {
  struct Case {
    std::size_t bytes;
    bool pooled;
  };
  const Case cases[] = {
      {1, false},
      {kPooledMinBytes, false},
      {kPooledMinBytes + 1, true},
      {96 * kKiB + 1, true},
      {250 * 250 * 8 + 48, true},  // a 250 x 250 matrix record
      {kMiB, true},
      {3 * kMiB - 1, true},
      {kPooledMaxBytes, true},
      {kPooledMaxBytes + 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::size_t capacity = PooledCapacity(c.bytes);
    if (!c.pooled) {
      EXPECT_EQ(capacity, c.bytes);
      continue;
    }
    EXPECT_GE(capacity, c.bytes);
    EXPECT_LE(capacity - c.bytes, c.bytes / 4);
    // Any size in between takes the same class, so a block freed by one
    // fits the other.
    EXPECT_EQ(PooledCapacity(capacity), capacity);
  }
}

TEST_F(BlockPool, KeepsOnlyLargeBlocksUpToTheLargestClass) {
  struct Case {
    std::size_t bytes;
    std::size_t kept;
  };
  const Case cases[] = {
      {4 * kKiB, 0}, {kPooledMinBytes, 0}, {200 * kKiB, 1}, {kPooledMaxBytes + 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    Reset();
    void *block = AllocatePooled(c.bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, c.bytes);
    FreePooled(block, c.bytes);
    EXPECT_EQ(KeptBlockFigures().blocks, c.kept);
    EXPECT_EQ(KeptBlockFigures().bytes, c.kept * PooledCapacity(c.bytes));
  }
}

TEST_F(BlockPool, ScratchBlocksOfAnySizeComeFromTheCacheAndGoBackToIt) {
  const std::size_t sizes[] = {0, 1, 4 * kKiB, 300 * kKiB};
  for (std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    Reset();
    void *first = nullptr;
    {
      ScratchBlock scratch(bytes);
      ASSERT_NE(scratch.data(), nullptr);
      EXPECT_GE(scratch.size(), bytes);
      std::memset(scratch.data(), 0x11, scratch.size());
      first = scratch.data();
    }
    EXPECT_EQ(KeptBlockFigures().blocks, bytes > kPooledMinBytes ? 1u : 0u);
    if (bytes > kPooledMinBytes) {
      ScratchBlock again(bytes);
      EXPECT_EQ(again.data(), first);
    }
  }
}

TEST_F(BlockPool, ABlockGivenBackAsLargerThanItIsIsNotKept) {
  // Kept under the larger size's class, it would be handed out as that and
  // written past its end.
  const std::size_t bytes = 100 * kKiB;
  const std::size_t claimed = 900 * kKiB;
  FreePooled(AllocatePooled(bytes), claimed);
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);
  // One given back as smaller than it is is kept, in the smaller class.
  FreePooled(AllocatePooled(claimed), bytes);
  EXPECT_EQ(KeptBlockFigures().blocks, 1u);
}

TEST_F(BlockPool, ABlockFreedOnOneThreadServesTheNextRequestOfItsClassOnAnother) {
  const std::size_t bytes = 500 * kKiB;
  void *freed = nullptr;
  std::thread([&] {
    freed = AllocatePooled(bytes);
    if (freed != nullptr) FreePooled(freed, bytes);
  }).join();
  ASSERT_NE(freed, nullptr);

  // Another size class does not take it.
  void *other = AllocatePooled(2 * bytes);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, freed);

  // A size of the same class does, and the whole request is usable.
  const std::size_t sameClass = PooledCapacity(bytes) - 100;
  void *reused = AllocatePooled(sameClass);
  EXPECT_EQ(reused, freed);
  std::memset(reused, 0x33, sameClass);
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);
  FreePooled(reused, sameClass);
  FreePooled(other, 2 * bytes);
  EXPECT_EQ(KeptBlockFigures().blocks, 2u);
}

TEST_F(BlockPool, KeepsNoMoreThanItsLimitsAndMakesRoomForTheSizeInUse) {
  // Blocks of one size, enough to reach both limits at once.
  const std::size_t large = kKeptBytesLimit / kKeptPerClass;
  std::vector<void *> blocks;
  for (int i = 0; i < kKeptPerClass + 8; ++i) {
    void *block = AllocatePooled(large);
    ASSERT_NE(block, nullptr);
    blocks.push_back(block);
  }
  for (void *block : blocks) FreePooled(block, large);
  EXPECT_EQ(KeptBlockFigures().blocks, static_cast<std::size_t>(kKeptPerClass));
  EXPECT_EQ(KeptBlockFigures().bytes, kKeptBytesLimit);

  // A full cache gives way to a freed block of another size.
  const std::size_t smaller = large / 2 + 1;
  void *block = AllocatePooled(smaller);
  ASSERT_NE(block, nullptr);
  FreePooled(block, smaller);
  EXPECT_EQ(KeptBlockFigures().blocks, static_cast<std::size_t>(kKeptPerClass))
      << "one block of the old size gives way to the new one";
  EXPECT_EQ(KeptBlockFigures().bytes,
            kKeptBytesLimit - PooledCapacity(large) + PooledCapacity(smaller));
}

TEST_F(BlockPool, ClosingFreesEveryKeptBlockAndKeepsNoneUntilOpened) {
  const std::size_t bytes = 300 * kKiB;
  FreePooled(AllocatePooled(bytes), bytes);
  ASSERT_EQ(KeptBlockFigures().blocks, 1u);

  CloseBlockPool();
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);
  EXPECT_EQ(KeptBlockFigures().bytes, 0u);
  FreePooled(AllocatePooled(bytes), bytes);
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);

  OpenBlockPool();
  FreePooled(AllocatePooled(bytes), bytes);
  EXPECT_EQ(KeptBlockFigures().blocks, 1u);
}

TEST_F(BlockPool, ShutdownLeavesNothingKeptAndInitializeKeepsAgain) {
  ASSERT_EQ(GAUSS_Initialize(), 0);
  std::vector<double> values(250 * 250, 1.5);
  auto roundTrip = [&] {
    GAUSS_Matrix_t *matrix = GAUSS_Matrix(250, 250, values.data());
    ASSERT_NE(matrix, nullptr);
    GAUSS_FreeMatrix(matrix);
  };
  roundTrip();
  EXPECT_EQ(KeptBlockFigures().blocks, 1u);

  GAUSS_Shutdown();
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);
  // A record the host frees after shutdown goes straight back.
  roundTrip();
  EXPECT_EQ(KeptBlockFigures().blocks, 0u);

  ASSERT_EQ(GAUSS_Initialize(), 0);
  roundTrip();
  EXPECT_EQ(KeptBlockFigures().blocks, 1u);
  GAUSS_Shutdown();
}

TEST_F(BlockPool, RecordsOfEveryKindAreWholeOnAReusedBlock) {
  // A matrix's block, freed, then reused by a string array and a string of
  // the same size class, then by a smaller matrix: each must describe its
  // own block, nothing of the previous record left in its fields.
  MatrixRecord matrix = NewMatrixRecord(250, 250);
  for (int i = 0; i < 250 * 250; ++i) matrix->values[i] = i;
  const void *block = matrix.get();
  matrix.reset();

  std::vector<std::string> texts(25000, std::string(10, 'q'));
  std::vector<const char *> pointers;
  for (const std::string &text : texts) pointers.push_back(text.c_str());
  StringArrayRecord array = NewStringArrayRecord(100, 250, pointers.data());
  EXPECT_EQ(static_cast<const void *>(array.get()), block);
  EXPECT_NO_THROW(CheckRecord(*array));
  EXPECT_EQ(std::string(ElementText(*array, 24999)), texts[24999]);
  array.reset();

  std::string text(480 * kKiB, 't');
  StringRecord string = NewStringRecord(text.data(), text.size());
  EXPECT_EQ(static_cast<const void *>(string.get()), block);
  EXPECT_NO_THROW(CheckRecord(*string));
  EXPECT_EQ(std::string(string->text), text);
  string.reset();

  MatrixRecord smaller = NewMatrixRecord(240, 250);
  EXPECT_EQ(static_cast<const void *>(smaller.get()), block);
  EXPECT_EQ(smaller->rows, 240);
  EXPECT_EQ(smaller->cols, 250);
  EXPECT_NO_THROW(CheckRecord(*smaller));
  // Freed once, refused the second time.
  GAUSS_Matrix_t *raw = smaller.release();
  EXPECT_TRUE(FreeRecord(raw));
  EXPECT_EQ(KeptBlockFigures().blocks, 1u);
}

TEST_F(BlockPool, AnInverseTakesItsWorkingCopyFromTheCacheAndGivesItBack) {
  // Each of a batch's inverses needs an n x n working copy for its factors
  // (and, where the solves run on the packed product, its packing space):
  // kept between calls, the second call faults no fresh block in.
  constexpr int n = 250;
  std::vector<double> x(static_cast<std::size_t>(n) * n, 1.0);
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i) * n + i] = n + 1.0;
  std::vector<double> out(x.size());
  const std::size_t capacity = PooledCapacity(x.size() * sizeof(double));
  KeptBlocks first;
  for (int call = 0; call < 2; ++call) {
    ASSERT_TRUE(kernels::ParallelInverse(kernels::Kernels(), 1, n, x.data(), out.data()));
    const KeptBlocks kept = KeptBlockFigures();
    if (call == 0) {
      first = kept;
      EXPECT_GE(kept.bytes, capacity);
    } else {
      EXPECT_EQ(kept.blocks, first.blocks);
      EXPECT_EQ(kept.bytes, first.bytes);
    }
  }
  // (n + 1) I + ones - I = n I + ones has the inverse (I - ones / (2n)) / n.
  EXPECT_NEAR(out[0], (1.0 - 1.0 / (2 * n)) / n, 1e-15);
  EXPECT_NEAR(out[1], -1.0 / (2.0 * n * n), 1e-15);
}

TEST_F(BlockPool, BlocksChangingHandsBetweenThreadsAreNeverSharedAtOnce) {
  // Each thread fills its blocks with its own byte and checks them before
  // handing them on; every other block goes to a neighbour to free.
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  struct Handoff {
    std::atomic<void *> block{nullptr};
    std::atomic<std::size_t> bytes{0};
  };
  std::vector<Handoff> handoffs(kThreads);
  std::atomic<int> damaged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) + 1);
      const unsigned char mark = static_cast<unsigned char>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t bytes = kPooledMinBytes + 1 + random() % (2 * kMiB);
        auto *block = static_cast<unsigned char *>(AllocatePooled(bytes));
        if (block == nullptr) continue;
        std::memset(block, mark, bytes);
        std::this_thread::yield();
        if (block[0] != mark || block[bytes / 2] != mark || block[bytes - 1] != mark) ++damaged;
        if (round % 2 == 0) {
          FreePooled(block, bytes);
          continue;
        }
        Handoff &next = handoffs[(t + 1) % kThreads];
        const std::size_t previousBytes = next.bytes.exchange(0);
        void *previous = next.block.exchange(nullptr);
        if (previous != nullptr) FreePooled(previous, previousBytes);
        next.bytes = bytes;
        next.block = block;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (Handoff &handoff : handoffs) FreePooled(handoff.block.load(), handoff.bytes.load());
  EXPECT_EQ(damaged.load(), 0);
  EXPECT_LE(KeptBlockFigures().bytes, kKeptBytesLimit);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Blocks the cache does not keep (a kernel's packing buffers) are freed on
// top of the thread's heap at every run. Once the engine has made its first
// block, the C library keeps such a run's working space in memory for the
// next run instead of giving it back to the system, to be faulted in again
// page by page (60 to 150 faults a round here when it does).
TEST_F(BlockPool, WorkingSpaceFreedOnTopOfAThreadsHeapIsNotFaultedInAgain) {
  FreePooled(AllocatePooled(kPooledMinBytes + 1), kPooledMinBytes + 1);
  struct Case {
    std::size_t bytes;
    int blocks;
  };
  const Case cases[] = {
      {120 * kKiB, 3},  // below the C library's first mapping size
      {120 * kKiB, 6},
      {500 * kKiB, 2},  // a 250 x 250 matrix's size, twice
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " x " << c.bytes);
    long faults = -1;
    std::thread thread([&] {
      char *volatile blocks[8] = {};
      long first = 0;
      for (int round = 0; round < 20; ++round) {
        if (round == 1) first = ThreadFaults();  // the first round may fault
        for (int k = 0; k < c.blocks; ++k) {
          blocks[k] = static_cast<char *>(std::malloc(c.bytes));
          if (blocks[k] != nullptr) std::memset(blocks[k], round, c.bytes);
        }
        for (int k = c.blocks - 1; k >= 0; --k) std::free(blocks[k]);
      }
      faults = ThreadFaults() - first;
    });
    thread.join();
    EXPECT_LT(faults, 20);
  }
}
#endif

#if defined(__SANITIZE_ADDRESS__)
TEST_F(BlockPool, AKeptBlockIsPoisonedSoThatAUseAfterFreeIsStillReported) {
  const std::size_t bytes = 400 * kKiB;
  auto *block = static_cast<char *>(AllocatePooled(bytes));
  ASSERT_NE(block, nullptr);
  FreePooled(block, bytes);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  EXPECT_TRUE(__asan_address_is_poisoned(block + bytes - 1));
  char *again = static_cast<char *>(AllocatePooled(bytes));
  ASSERT_EQ(again, block);
  EXPECT_FALSE(__asan_address_is_poisoned(again + bytes - 1));
  FreePooled(again, bytes);
}
#endif

}  // namespace
}  // namespace mtengrt
