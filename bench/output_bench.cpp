// Output capture at volume, each next to memcpy of the same bytes.
//
//   Capture/...: the output hook receives pieces of 20 to 80 characters
//     until 100 MB are captured, into a fresh thread's buffers, as a long
//     run would print them.
//   Read/...: ge_OutputBufferGet of 100 MB with a line feed every 40
//     characters, into a host buffer of the needed size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core_state.h"
#include "output_buffers.h"
#include "vantrel_ge.h"

namespace {

constexpr size_t kTotal = 100u * 1000u * 1000u;

// Pieces of 20..80 characters, cycling through the lengths, that add up to
// exactly kTotal characters.
const std::vector<std::string> &Pieces() {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> result;
    size_t total = 0;
    for (size_t i = 0; total < kTotal; ++i) {
      size_t length = 20 + (i * 7) % 61;
      if (total + length > kTotal) length = kTotal - total;
      result.emplace_back(length, static_cast<char>('a' + i % 26));
      total += length;
    }
    return result;
  }();
  return pieces;
}

// kTotal characters with a line feed after every 39 others.
const std::string &Lines() {
  static const std::string text = [] {
    std::string result(kTotal, 'x');
    for (size_t i = 39; i < kTotal; i += 40) result[i] = '\n';
    return result;
  }();
  return text;
}

void FreshThreadBuffers() {
  ge::output::FreeThreadBuffers();
  ge_CreateOutputBuffer();
  ge_CreateStagingBuffer();
}

void Capture_OutputHook(benchmark::State &state) {
  const auto &pieces = Pieces();
  for (auto _ : state) {
    state.PauseTiming();
    FreshThreadBuffers();
    state.ResumeTiming();
    for (const std::string &piece : pieces) ge_HookOutput(piece.c_str());
    ge_OutputFlushStaging();
    benchmark::DoNotOptimize(ge::output::ThreadOutputBuffer()->text);
  }
  if (ge::output::ThreadOutputBuffer()->length != static_cast<int32_t>(kTotal)) {
    state.SkipWithError("captured the wrong amount");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// The same bytes copied once into a block obtained for them, as the
// capture must obtain its buffer too.
void Capture_Memcpy(benchmark::State &state) {
  std::string source;
  for (const std::string &piece : Pieces()) source += piece;
  for (auto _ : state) {
    auto *destination = static_cast<char *>(malloc(kTotal + 1));
    memcpy(destination, source.data(), kTotal + 1);
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
    free(destination);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void Read_OutputBufferGet(benchmark::State &state) {
  const std::string &lines = Lines();
  int needed = 0;
  std::vector<char> host;
  for (auto _ : state) {
    state.PauseTiming();
    ge_OutputBufferClear();
    ge_OutputBufferSet(lines.c_str());
    if (host.empty()) {
      ge_OutputBufferSize(&needed);
      host.assign(static_cast<size_t>(needed) + 1, '\0');  // touched once, like a host's block
    }
    state.ResumeTiming();
    if (ge_OutputBufferGet(host.data(), static_cast<int>(host.size()), &needed) != 0) {
      state.SkipWithError("ge_OutputBufferGet failed");
      break;
    }
    benchmark::DoNotOptimize(host.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void Read_Memcpy(benchmark::State &state) {
  const std::string &lines = Lines();
  std::vector<char> host(kTotal + 1, '\0');
  for (auto _ : state) {
    memcpy(host.data(), lines.c_str(), kTotal + 1);
    benchmark::DoNotOptimize(host.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

BENCHMARK(Capture_OutputHook)->Unit(benchmark::kMillisecond);
BENCHMARK(Capture_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_OutputBufferGet)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
