// The engine's numerics against their peers, each case beside its peer in
// one run (bench/scripts/numerics_bench.sh prints the ratios and goals):
//   - what the accuracy of least squares costs: `b = y / x;` on a 100000 x 20
//     regression against a plain double column-pivoted QR (Eigen) of the
//     same data, row-major in place (the engine's former path) and on a
//     column-major copy;
//   - the linear algebra through the engine (`c = a*b;`, `inv`, `y / x`,
//     `chol`, `solpd`) against Debian's OpenBLAS and LAPACKE called directly
//     in the same process, with 1, 4 and 15 OpenBLAS threads.
#include <benchmark/benchmark.h>
#include <cblas.h>
#include <lapacke.h>

#include <Eigen/Core>
#include <Eigen/QR>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "gauss_api.h"

namespace {

using ColMatrix = Eigen::MatrixXd;
using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

using bench::RandomValues;
using bench::TheEngine;

// Symmetric positive definite: a'a / n + I (row-major, n x n).
std::vector<double> PositiveDefinite(int n, unsigned seed) {
  const std::vector<double> a = RandomValues(static_cast<std::size_t>(n) * n, seed);
  Eigen::Map<const RowMatrix> A(a.data(), n, n);
  RowMatrix s = A.transpose() * A / n + RowMatrix::Identity(n, n);
  return std::vector<double>(s.data(), s.data() + s.size());
}

std::vector<double> Invertible(int n, unsigned seed) {
  std::vector<double> values = RandomValues(static_cast<std::size_t>(n) * n, seed);
  // Makes the rows diagonally dominant, so the matrix has an inverse. With n = 500 the diagonal
  // lands between 499 and 501, while the other 499 entries of a row, each below 1 in size, add up
  // to less than 499.
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i) * n + i] += n;
  return values;
}

void Put(const char *name, int rows, int cols, const std::vector<double> &values) {
  // The first call of TheEngine() starts the engine, so that cost falls in the set-up and not in a
  // timed loop.
  GAUSS_MoveMatrixToGlobal(TheEngine().ws, GAUSS_Matrix(rows, cols, values.data()), name);
}

// Runs `text` each iteration, the globals put in first.
void RunEngine(benchmark::State &state, const char *text) {
  // Compiled once, outside the loop, so the timing covers execution alone. Callers put their
  // globals first, because the program reads them on every run.
  GAUSS_Program *program = GAUSS_CompileString(TheEngine().ws, text, 0, 0);
  if (program == nullptr) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    if (GAUSS_Execute(program) != 0) state.SkipWithError("execute failed");
  }
  GAUSS_FreeProgram(program);
}

// ---- The cost of accurate least squares ----

const int kLsqRows = 100000, kLsqCols = 20;

void PutRegression(int rows, int cols) {
  const std::vector<double> x = RandomValues(static_cast<std::size_t>(rows) * cols, 11);
  // A second seed keeps this noise independent of the columns of x.
  std::vector<double> y = RandomValues(static_cast<std::size_t>(rows), 12);
  for (int r = 0; r < rows; ++r) {
    // Adds a known linear model to the noise: column c gets the true coefficient c + 1, so with 20
    // columns the fit should come out near 1, 2, ... 20.
    for (int c = 0; c < cols; ++c) y[r] += (c + 1) * x[static_cast<std::size_t>(r) * cols + c];
  }
  Put("x", rows, cols, x);
  Put("y", rows, 1, y);
}

void BM_EngineLeastSquares100000x20(benchmark::State &state) {
  PutRegression(kLsqRows, kLsqCols);
  RunEngine(state, "b = y / x;");
}
BENCHMARK(BM_EngineLeastSquares100000x20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainQrLeastSquares100000x20(benchmark::State &state) {
  const std::vector<double> x = RandomValues(static_cast<std::size_t>(kLsqRows) * kLsqCols, 11);
  const std::vector<double> y = RandomValues(static_cast<std::size_t>(kLsqRows), 12);
  Eigen::Map<const RowMatrix> X(x.data(), kLsqRows, kLsqCols);
  Eigen::Map<const Eigen::VectorXd> Y(y.data(), kLsqRows);
  for (auto _ : state) {
    // The constructor copies X into the decomposition and factors that copy, so x stays intact and
    // each iteration does the full work.
    Eigen::ColPivHouseholderQR<RowMatrix> qr(X);
    Eigen::VectorXd b = qr.solve(Y);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_PlainQrLeastSquares100000x20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same QR on a column-major copy (made each time, as the engine makes
// its own): the faster plain double form.
void BM_PlainColumnQrLeastSquares100000x20(benchmark::State &state) {
  const std::vector<double> x = RandomValues(static_cast<std::size_t>(kLsqRows) * kLsqCols, 11);
  const std::vector<double> y = RandomValues(static_cast<std::size_t>(kLsqRows), 12);
  Eigen::Map<const RowMatrix> X(x.data(), kLsqRows, kLsqCols);
  Eigen::Map<const Eigen::VectorXd> Y(y.data(), kLsqRows);
  for (auto _ : state) {
    // The inner ColMatrix(X) converts the row-major data to column order within the timed loop.
    // The braces matter: with parentheses the line would declare a function named qr instead of an
    // object.
    Eigen::ColPivHouseholderQR<ColMatrix> qr{ColMatrix(X)};
    Eigen::VectorXd b = qr.solve(Y);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_PlainColumnQrLeastSquares100000x20)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Against OpenBLAS / LAPACKE ----

void BM_EngineMatMul1000(benchmark::State &state) {
  Put("a", 1000, 1000, RandomValues(1000000, 1));
  Put("b", 1000, 1000, RandomValues(1000000, 2));
  RunEngine(state, "c = a*b;");
}
BENCHMARK(BM_EngineMatMul1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlasMatMul1000(benchmark::State &state) {
  // The thread count is a setting of the whole process and outlasts this benchmark, so each
  // OpenBLAS case sets its own from its Arg value before it does any work.
  openblas_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double> a = RandomValues(1000000, 1), b = RandomValues(1000000, 2);
  for (auto _ : state) {
    // A new result each iteration puts allocation and zero-filling in the timing. The factor 0.0
    // passed to dgemm means the old contents of c don't enter the product.
    std::vector<double> c(1000000);
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 1000, 1000, 1000, 1.0, a.data(), 1000,
                b.data(), 1000, 0.0, c.data(), 1000);
    benchmark::DoNotOptimize(c.data());
  }
}
// Wall-clock time is needed here: processor time of the main thread would miss the work done by
// OpenBLAS's other threads.
BENCHMARK(BM_BlasMatMul1000)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineInv500(benchmark::State &state) {
  Put("a5", 500, 500, Invertible(500, 3));
  RunEngine(state, "c5 = inv(a5);");
}
BENCHMARK(BM_EngineInv500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LapackInv500(benchmark::State &state) {
  openblas_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double> a = Invertible(500, 3);
  std::vector<lapack_int> pivots(500);
  for (auto _ : state) {
    // The factorization overwrites its input, so each iteration starts from a fresh copy, and that
    // copy is timed.
    std::vector<double> c = a;
    // dgetrf leaves the LU factors in c and the row swaps in pivots; dgetri needs both to turn c
    // into the inverse, so the two calls must stay in this order.
    LAPACKE_dgetrf(LAPACK_ROW_MAJOR, 500, 500, c.data(), 500, pivots.data());
    LAPACKE_dgetri(LAPACK_ROW_MAJOR, 500, c.data(), 500, pivots.data());
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_LapackInv500)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineSolve10000x50(benchmark::State &state) {
  // Replaces the globals x and y that the 100000 x 20 case also uses, as all engine cases share
  // one workspace.
  PutRegression(10000, 50);
  RunEngine(state, "b = y / x;");
}
BENCHMARK(BM_EngineSolve10000x50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LapackSolve10000x50(benchmark::State &state) {
  openblas_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double> x = RandomValues(500000, 11), y = RandomValues(10000, 12);
  for (auto _ : state) {
    std::vector<double> a = x, b = y;
    // Solves by QR without column pivoting, which relies on x having full rank. It overwrites a
    // with the factors and the first 50 entries of b with the solution, hence the copies of both.
    // In row-major order the leading dimensions are the column counts, 50 and 1.
    LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', 10000, 50, 1, a.data(), 50, b.data(), 1);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_LapackSolve10000x50)
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_EngineChol1000(benchmark::State &state) {
  // Size and seed match the LAPACK case below, so both factor the same matrix.
  Put("s", 1000, 1000, PositiveDefinite(1000, 5));
  RunEngine(state, "r = chol(s);");
}
BENCHMARK(BM_EngineChol1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LapackChol1000(benchmark::State &state) {
  openblas_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double> s = PositiveDefinite(1000, 5);
  for (auto _ : state) {
    std::vector<double> r = s;
    // Writes the upper factor over the upper triangle of r and leaves the entries below the
    // diagonal as they were in s.
    LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'U', 1000, r.data(), 1000);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_LapackChol1000)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineSolpd1000(benchmark::State &state) {
  Put("s", 1000, 1000, PositiveDefinite(1000, 5));
  Put("rhs", 1000, 1, RandomValues(1000, 6));
  RunEngine(state, "z = solpd(rhs, s);");
}
BENCHMARK(BM_EngineSolpd1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LapackSolpd1000(benchmark::State &state) {
  openblas_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double> s = PositiveDefinite(1000, 5), rhs = RandomValues(1000, 6);
  for (auto _ : state) {
    std::vector<double> a = s, b = rhs;
    // Factors a and solves in one call, leaving the Cholesky factor in a and the solution in b, so
    // both have to be copied anew for each iteration.
    LAPACKE_dposv(LAPACK_ROW_MAJOR, 'U', 1000, 1, a.data(), 1000, b.data(), 1);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_LapackSolpd1000)
    ->Arg(1)
    ->Arg(4)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
