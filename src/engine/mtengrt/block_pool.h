// The engine's process-wide cache of large memory blocks.
//
// Every batch run is a new thread that builds its matrices, works and ends.
// Given straight back to the C library, a block of a few hundred kilobytes
// goes back to the system (unmapped, or trimmed off an arena's top) and the
// next run's block of the same size is faulted in again page by page: on a
// batch of 250 x 250 inverses that is most of what the runs do besides the
// arithmetic. Here a freed large block is kept, by size class, for the next
// request of its class, whichever thread frees or asks. Small blocks go to the
// C library as they are: its own free lists already keep those.
//
// Blocks come from malloc and return to free, so a block the cache does not
// keep is an ordinary heap block. The cache is bounded (kKeptBytesLimit,
// kKeptPerClass) and lock-protected (a few pointer moves under the lock; the
// system calls of malloc and free happen outside it). GAUSS_Shutdown closes it
// (every kept block freed; later frees go straight to the C library) and
// GAUSS_Initialize opens it again; unloading the engine closes it too.
#ifndef VANTREL_ENGINE_MTENGRT_BLOCK_POOL_H
#define VANTREL_ENGINE_MTENGRT_BLOCK_POOL_H

#include <cstddef>

namespace mtengrt {

// Blocks above kPooledMinBytes and up to kPooledMaxBytes are kept; below,
// the C library's free lists do as well; above, a block is rare and would
// take a large share of the limit.
constexpr std::size_t kPooledMinBytes = std::size_t{64} << 10;
constexpr std::size_t kPooledMaxBytes = std::size_t{16} << 20;

// What the cache may hold at once. The blocks that change hands in a batch
// are those of the runs working at once (a few runs per processor, each with
// a handful of matrices); 64 MB covers 128 blocks of a 250 x 250 matrix and is
// what an idle host keeps resident at most. A 32-bit process, whose address
// space is 2 GB, keeps a quarter of that.
constexpr std::size_t kKeptBytesLimit =
    sizeof(void *) >= 8 ? std::size_t{64} << 20 : std::size_t{16} << 20;
// Blocks kept per size class, so that no single size fills the cache while
// the others see none.
constexpr int kKeptPerClass = 64;

// The block the engine frees once, at its first AllocatePooled, so that the
// C library keeps up to twice as much free at the top of a thread's heap
// (block_pool.cpp) instead of 128 KB.
constexpr std::size_t kTrimFloorBlockBytes = std::size_t{1} << 20;

// A block of at least `bytes` (aligned as malloc aligns), or null when memory
// is short. A kept block's contents are whatever its last user left.
void *AllocatePooled(std::size_t bytes) noexcept;

// Gives back a block from AllocatePooled; `bytes` is the size it was asked
// with. Any thread may give back any block. Null is ignored.
void FreePooled(void *block, std::size_t bytes) noexcept;

// The bytes a request of `bytes` really takes: its size class's capacity for
// a pooled size, `bytes` itself otherwise.
std::size_t PooledCapacity(std::size_t bytes) noexcept;

// Frees every kept block; until OpenBlockPool, freed blocks go straight back
// to the C library.
void CloseBlockPool() noexcept;
void OpenBlockPool() noexcept;

struct KeptBlocks {
  std::size_t blocks = 0;
  std::size_t bytes = 0;  // their capacities
};
// What the cache holds now.
KeptBlocks KeptBlockFigures() noexcept;

// A scratch buffer from the same cache, for an operation's temporaries (a
// factorisation's working copy, a product's packing space): released when
// it goes out of scope. Throws EngineError(kOutOfMemory) when memory is
// short. Defined out of line, so that the kernels compiled for another
// instruction set use it without a copy of their own.
class ScratchBlock {
 public:
  explicit ScratchBlock(std::size_t bytes);
  ~ScratchBlock();
  ScratchBlock(const ScratchBlock &) = delete;
  ScratchBlock &operator=(const ScratchBlock &) = delete;

  void *data() const noexcept { return data_; }
  double *doubles() const noexcept { return static_cast<double *>(data_); }
  std::size_t size() const noexcept { return bytes_; }

 private:
  void *data_;
  std::size_t bytes_;
};

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_BLOCK_POOL_H
