// Data exchange at volume, next to memcpy of the same bytes.
//
//   Matrix/...: ge_MatPut then ge_MatGet of a 1000 x 1000 matrix (8 MB).
//   StringArray/...: ge_StrArrayPut then gestrarrayget of 8191 elements of
//     20 characters.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "vantrel_ge.h"

namespace {

// Times a round trip of data into the engine's workspace and back, and beside it a single memcpy
// of the same bytes as the yardstick. Buffers are allocated before each timed loop, so the figures
// cover the exchange and not the set-up. The calls name no workspace, so they rely on the one
// main() has made current before the benchmarks run. A failed put or get ends its benchmark with
// an error.
constexpr int kSide = 1000;
constexpr size_t kValues = static_cast<size_t>(kSide) * kSide;
constexpr int kElements = 8191;
constexpr int kElementLength = 20;

void Matrix_PutGet(benchmark::State &state) {
  std::vector<double> host(kValues, 1.5);
  std::vector<double> back(kValues, 0.0);
  for (auto _ : state) {
    if (ge_MatPut("x", kSide, kSide, host.data()) != 0 || ge_MatGet("x", back.data()) != 0) {
      state.SkipWithError("put or get failed");
      break;
    }
    benchmark::DoNotOptimize(back.data());
  }
  // Counts the 8,000,000 bytes once per iteration although they travel in and out, so the rate
  // describes a whole round trip against one memcpy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kValues * sizeof(double)));
}

void Matrix_Memcpy(benchmark::State &state) {
  std::vector<double> host(kValues, 1.5);
  std::vector<double> back(kValues, 0.0);
  for (auto _ : state) {
    memcpy(back.data(), host.data(), kValues * sizeof(double));
    benchmark::DoNotOptimize(back.data());
    // Makes the compiler assume memory is read here, so it can't drop the repeated copies of
    // unchanged data.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kValues * sizeof(double)));
}

// Elements lie back to back in the block, each followed by a zero byte that its length leaves out:
// 20 in lengths, 21 bytes in the block.
struct PackedArray {
  std::string block;
  std::vector<int> lengths;
};

const PackedArray &Packed() {
  static const PackedArray packed = [] {
    PackedArray result;
    for (int i = 0; i < kElements; ++i) {
      result.block += std::string(kElementLength, static_cast<char>('a' + i % 26));
      result.block += '\0';
      result.lengths.push_back(kElementLength);
    }
    return result;
  }();
  return packed;
}

void StringArray_PutGet(benchmark::State &state) {
  const PackedArray &packed = Packed();
  // Has room for the terminators too: 8191 * 21 = 172011 bytes.
  std::vector<char> block(packed.block.size());
  std::vector<char *> texts(kElements);
  StrStruct record{};
  record.texts = texts.data();
  record.block = block.data();
  for (auto _ : state) {
    if (ge_StrArrayPut("sa", 1, kElements, packed.block.data(), packed.lengths.data()) != 0 ||
        gestrarrayget("sa", &record) != 0) {
      state.SkipWithError("put or get failed");
      break;
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packed.block.size()));
}

void StringArray_Memcpy(benchmark::State &state) {
  const PackedArray &packed = Packed();
  std::vector<char> block(packed.block.size());
  for (auto _ : state) {
    memcpy(block.data(), packed.block.data(), block.size());
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packed.block.size()));
}

BENCHMARK(Matrix_PutGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(Matrix_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(StringArray_PutGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(StringArray_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
