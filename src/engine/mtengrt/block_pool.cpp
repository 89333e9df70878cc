#include "block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(_WIN32) || defined(__GLIBC__)
#include <malloc.h>
#endif

#include "errors.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is poisoned, so that a use after its free is still reported.
#define MTENGRT_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define MTENGRT_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define MTENGRT_POISON(block, bytes) ((void)(block), (void)(bytes))
#define MTENGRT_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace mtengrt {
namespace {

// Size classes: four per power of two (a block at most a quarter larger
// than asked), from just above kPooledMinBytes to kPooledMaxBytes.
constexpr int kStepsPerOctave = 4;
constexpr int kMinExponent = 16;  // kPooledMinBytes == 2^16
constexpr int kMaxExponent = 23;  // kPooledMaxBytes == 2^24: sizes up to it have bytes-1 < 2^24
constexpr int kClasses = (kMaxExponent - kMinExponent + 1) * kStepsPerOctave;
static_assert(kPooledMinBytes == std::size_t{1} << kMinExponent, "classes start at the minimum");
static_assert(kPooledMaxBytes == std::size_t{1} << (kMaxExponent + 1),
              "classes end at the maximum");

bool IsPooledSize(std::size_t bytes) noexcept {
  return bytes > kPooledMinBytes && bytes <= kPooledMaxBytes;
}

int HighestBit(std::size_t n) noexcept {
  int bit = -1;
  while (n != 0) {
    n >>= 1;
    ++bit;
  }
  return bit;
}

struct SizeClassOf {
  int index;
  std::size_t capacity;
};

// For a pooled size: 2^e <= bytes-1 < 2^(e+1), and the two bits below the
// highest choose the quarter of that octave.
SizeClassOf ClassOf(std::size_t bytes) noexcept {
  const std::size_t last = bytes - 1;
  const int exponent = HighestBit(last);
  const int step = static_cast<int>(last >> (exponent - 2)) & (kStepsPerOctave - 1);
  return {(exponent - kMinExponent) * kStepsPerOctave + step,
          static_cast<std::size_t>(kStepsPerOctave + step + 1) << (exponent - 2)};
}

std::size_t CapacityOfClass(int index) noexcept {
  const int exponent = index / kStepsPerOctave + kMinExponent;
  const int step = index % kStepsPerOctave;
  return static_cast<std::size_t>(kStepsPerOctave + step + 1) << (exponent - 2);
}

struct SizeClass {
  void *blocks[kKeptPerClass] = {};
  int count = 0;
};

// The cache's state, under `mutex`. Constant-initialised, and trivially
// destroyed, so it works before and after every other static object of the
// process.
struct Pool {
  std::mutex mutex;
  bool open = true;
  std::size_t keptBytes = 0;
  std::size_t keptBlocks = 0;
  SizeClass classes[kClasses];
};

Pool g_pool;

// Takes one kept block out of class `index` (the caller holds the lock).
void *PopLocked(int index) noexcept {
  SizeClass &sizeClass = g_pool.classes[index];
  void *block = sizeClass.blocks[--sizeClass.count];
  g_pool.keptBytes -= CapacityOfClass(index);
  --g_pool.keptBlocks;
  return block;
}

void FreeKept(void *block, int index) noexcept {
  MTENGRT_UNPOISON(block, CapacityOfClass(index));
  std::free(block);
}

// Frees one kept block of the largest class other than `spare` that holds
// one; false when there is none.
bool EvictOneOtherThan(int spare) noexcept {
  void *victim = nullptr;
  int victimClass = -1;
  {
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    for (int index = kClasses - 1; index >= 0 && victim == nullptr; --index) {
      if (index != spare && g_pool.classes[index].count > 0) {
        victim = PopLocked(index);
        victimClass = index;
      }
    }
  }
  if (victim == nullptr) return false;
  FreeKept(victim, victimClass);
  return true;
}

// The bytes the C library really gave `block`, where it can tell.
std::size_t UsableBytes(void *block) noexcept {
#if defined(_WIN32)
  return _msize(block);
#elif defined(__GLIBC__)
  return malloc_usable_size(block);
#else
  (void)block;
  return SIZE_MAX;
#endif
}

enum class Keep { kKept, kRefused, kNoRoom };

Keep TryKeep(void *block, SizeClassOf sizeClass) noexcept {
  std::lock_guard<std::mutex> lock(g_pool.mutex);
  SizeClass &kept = g_pool.classes[sizeClass.index];
  if (!g_pool.open || kept.count == kKeptPerClass) return Keep::kRefused;
  if (g_pool.keptBytes + sizeClass.capacity > kKeptBytesLimit) return Keep::kNoRoom;
  // Poisoned before it is published: once another thread may take it, it
  // unpoisons it itself.
  MTENGRT_POISON(block, sizeClass.capacity);
  kept.blocks[kept.count++] = block;
  g_pool.keptBytes += sizeClass.capacity;
  ++g_pool.keptBlocks;
  return Keep::kKept;
}

#if defined(__GLIBC__)
// The C library gives the free pages at the top of a heap arena back to the
// system once more than its trim threshold lies free there, and whoever
// uses them next faults them in again, page by page. The threshold starts
// at 128 KB and rises (to twice the block's size) only when a block the
// library mapped by itself is freed. A run's working space that the engine
// does not cache (the kernels' packing buffers, some 200 KB) is freed on
// top of its thread's arena at every run, so whether every run faulted it
// in afresh (some 45 faults a run) depended on whether the process had ever
// freed such a block. The engine frees one, once, so that the library's own
// rule raises the threshold now. A host that fixed its thresholds (mallopt,
// tunables) keeps them: the library then adjusts nothing.
void RaiseHeapTrimThreshold() noexcept {
  static const bool raised = [] {
    // Through a volatile pointer: a compiler may drop a malloc whose block
    // is only freed.
    void *volatile block = std::malloc(kTrimFloorBlockBytes);
    std::free(block);
    return block != nullptr;
  }();
  (void)raised;
}
#else
void RaiseHeapTrimThreshold() noexcept {}
#endif

// Unloading the engine closes the cache: nothing it kept outlives it.
struct PoolCloser {
  ~PoolCloser() { CloseBlockPool(); }
};
PoolCloser g_closer;

}  // namespace

std::size_t PooledCapacity(std::size_t bytes) noexcept {
  return IsPooledSize(bytes) ? ClassOf(bytes).capacity : bytes;
}

void *AllocatePooled(std::size_t bytes) noexcept {
  RaiseHeapTrimThreshold();
  if (!IsPooledSize(bytes)) return std::malloc(bytes);
  const SizeClassOf sizeClass = ClassOf(bytes);
  void *block = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    if (g_pool.classes[sizeClass.index].count > 0) block = PopLocked(sizeClass.index);
  }
  if (block == nullptr) return std::malloc(sizeClass.capacity);
  MTENGRT_UNPOISON(block, sizeClass.capacity);
  return block;
}

void FreePooled(void *block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!IsPooledSize(bytes)) {
    std::free(block);
    return;
  }
  const SizeClassOf sizeClass = ClassOf(bytes);
  // A block given back with a size larger than it has (a record whose hidden
  // size was overwritten) would later be handed out as its class's capacity
  // and written past its end: it goes back to the C library instead.
  if (UsableBytes(block) < sizeClass.capacity) {
    std::free(block);
    return;
  }
  // When the cache is full, older sizes make room for this one: the cache
  // follows the sizes the engine works with now.
  for (;;) {
    const Keep keep = TryKeep(block, sizeClass);
    if (keep == Keep::kKept) return;
    if (keep == Keep::kRefused || !EvictOneOtherThan(sizeClass.index)) break;
  }
  std::free(block);
}

void CloseBlockPool() noexcept {
  {
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    g_pool.open = false;
  }
  while (EvictOneOtherThan(-1)) {
  }
}

void OpenBlockPool() noexcept {
  std::lock_guard<std::mutex> lock(g_pool.mutex);
  g_pool.open = true;
}

KeptBlocks KeptBlockFigures() noexcept {
  std::lock_guard<std::mutex> lock(g_pool.mutex);
  KeptBlocks figures;
  figures.blocks = g_pool.keptBlocks;
  figures.bytes = g_pool.keptBytes;
  return figures;
}

// An empty scratch block still takes a byte: malloc(0) may give null, which
// would read as running out of memory.
ScratchBlock::ScratchBlock(std::size_t bytes)
    : data_(AllocatePooled(bytes != 0 ? bytes : 1)), bytes_(bytes != 0 ? bytes : 1) {
  if (data_ == nullptr) Fail(kOutOfMemory);
}

ScratchBlock::~ScratchBlock() { FreePooled(data_, bytes_); }

}  // namespace mtengrt
