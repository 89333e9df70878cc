// The machine's ceiling for the work-bound batch (exec_bench's
// Batch_WorkBound): the engine's inverse kernel called straight from plain
// threads, with no interpreter, no bridge and no allocation per call. Each
// iteration inverts the batch's matrix (work_order.h) 1023 times on one thread,
// then the same 1023 times split over one thread per usable processor, and
// prints the speed-up per processor (what this machine gives the work at
// best, against the batch's goal of 0.7) and the processor time per call of
// each way (its rise is the arithmetic slowing down while the processors
// share caches and memory).
//
//   build/native/bin/work_ceiling_bench   (bench/scripts/work_bound_bench.sh)
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "mtengrt/interp/kernels/dense_kernels.h"
#include "mtengrt/interp/kernels/parallel_kernels.h"
#include "work_order.h"

namespace {

constexpr int kCalls = 1023;

using Clock = std::chrono::steady_clock;

int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// `calls` inverses of the batch's matrix (work_order.h), each thread on its
// own matrices; false if one failed.
bool Invert(int calls) {
  const int order = WorkOrder();
  std::vector<double> x(static_cast<std::size_t>(order) * order, 1.0);
  for (int i = 0; i < order; ++i) x[static_cast<std::size_t>(i) * order + i] = order + 2.0;
  std::vector<double> out(x.size());
  const auto &kernels = mtengrt::kernels::Kernels();
  bool ok = true;
  for (int k = 0; k < calls; ++k) {
    ok = mtengrt::kernels::ParallelInverse(kernels, 1, order, x.data(), out.data()) && ok;
  }
  benchmark::DoNotOptimize(out.data());
  return ok;
}

struct Timing {
  double wall = 0, processor = 0;
  bool ok = true;
};

// kCalls inverses split over `threads` threads started together.
Timing Spread(int threads) {
  Timing timing;
  std::vector<std::thread> workers;
  std::atomic<bool> ok{true};
  const double before = ProcessorSeconds();
  const auto start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    const int calls = kCalls / threads + (t < kCalls % threads ? 1 : 0);
    workers.emplace_back([calls, &ok] {
      if (!Invert(calls)) ok = false;
    });
  }
  for (auto &worker : workers) worker.join();
  timing.wall = std::chrono::duration<double>(Clock::now() - start).count();
  timing.processor = ProcessorSeconds() - before;
  timing.ok = ok;
  return timing;
}

void Ceiling_KernelThreads(benchmark::State &state) {
  const int cores = UsableCores();
  Timing alone, spread;
  for (auto _ : state) {
    alone = Spread(1);
    spread = Spread(cores);
    if (!alone.ok || !spread.ok) return state.SkipWithError("an inverse failed");
  }
  const double speedup = alone.wall / spread.wall;
  state.counters["cores"] = cores;
  state.counters["call_ms"] = 1000 * alone.wall / kCalls;
  state.counters["speedup"] = speedup;
  state.counters["per_core"] = speedup / cores;
  state.counters["goal_per_core"] = 0.7;
  state.counters["cpu_ms_per_call"] = 1000 * alone.processor / kCalls;
  state.counters["spread_cpu_ms_per_call"] = 1000 * spread.processor / kCalls;
  state.counters["cpu_ratio"] = spread.processor / alone.processor;
}

BENCHMARK(Ceiling_KernelThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
