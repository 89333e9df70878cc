// The engine's linear algebra timed alone, for the builds where Google
// Benchmark and OpenBLAS are not at hand (the Windows builds under Wine):
// the same five cases as numerics_bench, each the median of several runs in
// milliseconds, one line per case ("name ms"). Arguments: the runs per case
// (default 7), then optionally the one case to time (for a profiler). bench/scripts/
// numerics_bench.sh --wine runs it on a Windows build and on the native
// build and prints the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "gauss_api.h"

namespace {

std::vector<double> RandomValues(std::size_t n, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<double> values(n);
  for (double &v : values) v = uniform(generator);
  return values;
}

GAUSS_Workspace *ws = nullptr;

void Put(const char *name, int rows, int cols, const std::vector<double> &values) {
  GAUSS_MoveMatrixToGlobal(ws, GAUSS_Matrix(rows, cols, values.data()), name);
}

bool Run(const char *text) {
  GAUSS_Program *program = GAUSS_CompileString(ws, text, 0, 0);
  if (program == nullptr) return false;
  const bool ok = GAUSS_Execute(program) == 0;
  GAUSS_FreeProgram(program);
  return ok;
}

// Median over `runs` executions of `text`, after one untimed run.
double MedianMs(const char *text, int runs) {
  if (!Run(text)) {
    std::fprintf(stderr, "failed: %s\n", text);
    std::exit(1);
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Run(text);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const char *only = argc > 2 ? argv[2] : nullptr;
  GAUSS_Initialize();
  ws = GAUSS_CreateWorkspace("timing");
  // The data of numerics_bench, made in the language: a'a / n + I is
  // positive definite, a + n I invertible.
  Put("a", 1000, 1000, RandomValues(1000000, 1));
  Put("b", 1000, 1000, RandomValues(1000000, 2));
  Put("x", 10000, 50, RandomValues(500000, 11));
  Put("y", 10000, 1, RandomValues(10000, 12));
  if (!Run("a5 = a[1:500, 1:500] + 500 * eye(500); s = a'a / 1000 + eye(1000);"
           "rhs = b[., 1];")) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  struct Case {
    const char *name, *text;
  };
  for (const Case &c : {Case{"MatMul1000", "c = a*b;"}, Case{"Inv500", "c5 = inv(a5);"},
                        Case{"Solve10000x50", "z = y / x;"}, Case{"Chol1000", "r = chol(s);"},
                        Case{"Solpd1000", "z = solpd(rhs, s);"}}) {
    if (only != nullptr && std::strcmp(only, c.name) != 0) continue;
    std::printf("%s %.2f\n", c.name, MedianMs(c.text, runs));
    std::fflush(stdout);
  }
  GAUSS_Shutdown();
  return 0;
}
