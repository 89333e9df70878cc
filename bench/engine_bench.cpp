// The engine against its peers, each case next to its peer in one run:
//   - the scalar loop `s = 0; for i (1, 10000000, 1); s = s + i*0.5; endfor;`
//     against the same loop in Lua 5.4 (lua5.4 -e, timed as a whole process
//     run, which includes Lua's start-up of about a millisecond);
//   - `c = a*b;` of two 1000 x 1000 matrices and `c = inv(a);` of a 500 x 500
//     one against the same Eigen calls made directly, compiled with the same
//     flags;
//   - the memory a 1000 x 1000 global costs, against its 8 MB of doubles.
// bench/scripts/engine_bench.sh runs it and prints the ratios.
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <Eigen/LU>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine_fixture.h"
#include "gauss_api.h"

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

const char kLoop[] = "s = 0; for i (1, 10000000, 1); s = s + i*0.5; endfor;";
const char kLuaLoop[] = "s = 0; for i = 1, 10000000, 1 do s = s + i*0.5 end";

using bench::RandomValues;
using bench::TheEngine;

void Put(const char *name, int rows, int cols, const std::vector<double> &values) {
  GAUSS_MoveMatrixToGlobal(TheEngine().ws, GAUSS_Matrix(rows, cols, values.data()), name);
}

GAUSS_Program *Compile(benchmark::State &state, const char *text) {
  GAUSS_Program *program = GAUSS_CompileString(TheEngine().ws, text, 0, 0);
  if (program == nullptr) state.SkipWithError("compile failed");
  return program;
}

void BM_EngineScalarLoop(benchmark::State &state) {
  GAUSS_Program *program = Compile(state, kLoop);
  if (program == nullptr) return;
  for (auto _ : state) {
    if (GAUSS_Execute(program) != 0) state.SkipWithError("execute failed");
  }
  GAUSS_FreeProgram(program);
}
BENCHMARK(BM_EngineScalarLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuaScalarLoop(benchmark::State &state) {
  const std::string command = std::string("lua5.4 -e '") + kLuaLoop + "' 2>/dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto stop = std::chrono::steady_clock::now();
    if (status != 0) {
      state.SkipWithError("lua5.4 not found (bench/scripts/engine_bench.sh installs it)");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}
BENCHMARK(BM_LuaScalarLoop)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EngineMatMul1000(benchmark::State &state) {
  Put("a", 1000, 1000, RandomValues(1000000, 1));
  Put("b", 1000, 1000, RandomValues(1000000, 2));
  GAUSS_Program *program = Compile(state, "c = a*b;");
  if (program == nullptr) return;
  for (auto _ : state) {
    if (GAUSS_Execute(program) != 0) state.SkipWithError("execute failed");
  }
  GAUSS_FreeProgram(program);
}
BENCHMARK(BM_EngineMatMul1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EigenMatMul1000(benchmark::State &state) {
  const std::vector<double> a = RandomValues(1000000, 1);
  const std::vector<double> b = RandomValues(1000000, 2);
  Eigen::Map<const RowMatrix> A(a.data(), 1000, 1000);
  Eigen::Map<const RowMatrix> B(b.data(), 1000, 1000);
  for (auto _ : state) {
    // A fresh result each time, as the engine makes one.
    RowMatrix C(1000, 1000);
    C.noalias() = A * B;
    benchmark::DoNotOptimize(C.data());
  }
}
BENCHMARK(BM_EigenMatMul1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Diagonally dominant, so that the inverse is well defined.
std::vector<double> InvertibleValues() {
  std::vector<double> values = RandomValues(250000, 3);
  for (int i = 0; i < 500; ++i) values[static_cast<std::size_t>(i) * 500 + i] += 500;
  return values;
}

void BM_EngineInv500(benchmark::State &state) {
  Put("a5", 500, 500, InvertibleValues());
  GAUSS_Program *program = Compile(state, "c5 = inv(a5);");
  if (program == nullptr) return;
  for (auto _ : state) {
    if (GAUSS_Execute(program) != 0) state.SkipWithError("execute failed");
  }
  GAUSS_FreeProgram(program);
}
BENCHMARK(BM_EngineInv500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EigenInv500(benchmark::State &state) {
  const std::vector<double> a = InvertibleValues();
  Eigen::Map<const RowMatrix> A(a.data(), 500, 500);
  for (auto _ : state) {
    Eigen::PartialPivLU<RowMatrix> lu(A);
    RowMatrix C = lu.inverse();
    benchmark::DoNotOptimize(C.data());
  }
}
BENCHMARK(BM_EigenInv500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes the C library has handed out and not taken back.
double BytesInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
#else
  return -1;
#endif
}

void BM_GlobalMemory1000(benchmark::State &state) {
  GAUSS_Program *program = Compile(state, "m = zeros(1000, 1000);");
  GAUSS_Program *clear = Compile(state, "m = 0;");
  if (program == nullptr || clear == nullptr) return;
  double ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GAUSS_Execute(clear);
    const double before = BytesInUse();
    state.ResumeTiming();
    GAUSS_Execute(program);
    state.PauseTiming();
    // What stays allocated once the program has ended: the global.
    ratio = (BytesInUse() - before) / (1000.0 * 1000.0 * sizeof(double));
    state.ResumeTiming();
  }
  if (BytesInUse() < 0) state.SkipWithError("no malloc statistics on this platform");
  state.counters["bytes_per_value_byte"] = ratio;
  GAUSS_FreeProgram(program);
  GAUSS_FreeProgram(clear);
}
BENCHMARK(BM_GlobalMemory1000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
