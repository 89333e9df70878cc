#include "parallel_cholesky.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "kernel_pool.h"
#include "mtengrt/block_pool.h"

namespace mtengrt {
namespace kernels {
namespace {

// Rows and columns of the factor's blocks: the diagonal block of a step is
// factored on one thread, and the trailing update runs as products of this
// size, deep enough to run near the product's speed.
constexpr int kBlock = 128;
// A loop takes another thread per this many multiply-adds (the threads are
// awake from one step to the next), and per this many copied elements.
constexpr double kStepWorkPerThread = 1e6;
constexpr double kCopyElementsPerThread = 1 << 17;

// A reciprocal condition below this makes a matrix singular for our
// purposes: its solution would have no correct digit.
const double kSingularRcond = std::numeric_limits<double>::epsilon();
// The bound's reciprocal condition must clear the limit by this factor
// (far more than the rounding of the bound) to decide without the estimate.
constexpr double kBoundMargin = 1024;

int ThreadsFor(int threads, int tasks, double work, double per_thread) {
  const int by_work = static_cast<int>(std::min(work / per_thread, 1e6));
  return std::max(1, std::min({threads, tasks, by_work}));
}

std::size_t Offset(int n, int row, int column) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(n) +
         static_cast<std::size_t>(column);
}

// ---- The copy ----

// Bands of rows: each copies the upper triangle of its rows and zeros below
// it, checks every element finite, and sums its part of the column sums of
// |a| (a symmetric, read from its upper triangle, as the condition needs).
struct CopyBands {
  int n, bands;
  const double *a;
  double *u;
  std::vector<double> *sums;      // bands x n
  std::vector<char> *not_finite;  // per band
};

int BandRow(int n, int bands, int index) {
  return static_cast<int>(static_cast<long long>(n) * index / bands);
}

void CopyBand(void *context, int index) {
  const CopyBands &p = *static_cast<const CopyBands *>(context);
  using Row = Eigen::Map<Eigen::ArrayXd>;
  using ConstRow = Eigen::Map<const Eigen::ArrayXd>;
  Row sums(p.sums->data() + static_cast<std::size_t>(index) * p.n, p.n);
  sums.setZero();
  // x * 0 is 0 for a finite x and NaN otherwise: one test per band.
  double zero = 0.0;
  const int last = BandRow(p.n, p.bands, index + 1);
  for (int i = BandRow(p.n, p.bands, index); i < last; ++i) {
    const ConstRow lower(p.a + Offset(p.n, i, 0), i), upper(p.a + Offset(p.n, i, i), p.n - i);
    zero += (lower * 0.0).sum() + (upper * 0.0).sum();
    Row(p.u + Offset(p.n, i, 0), i).setZero();
    Row(p.u + Offset(p.n, i, i), p.n - i) = upper;
    // Row i's part of column i's sum, and its part of each later column's.
    const double diagonal = std::fabs(upper(0));
    const double rest = upper.tail(p.n - i - 1).abs().sum();
    sums(i) += diagonal + rest;
    sums.tail(p.n - i - 1) += upper.tail(p.n - i - 1).abs();
  }
  (*p.not_finite)[static_cast<std::size_t>(index)] = zero != 0.0;
}

// Copies a's upper triangle into u (zeros below); false if any element of
// a is not finite. `norm` is the largest column sum of |a|.
bool CopyChecked(int threads, int n, const double *a, double *u, double &norm) {
  const int bands = ThreadsFor(threads, n, static_cast<double>(n) * n, kCopyElementsPerThread);
  std::vector<double> sums(static_cast<std::size_t>(bands) * n);
  std::vector<char> not_finite(static_cast<std::size_t>(bands), 0);
  CopyBands p{n, bands, a, u, &sums, &not_finite};
  ParallelFor(bands, bands, CopyBand, &p);
  for (const char bad : not_finite) {
    if (bad) return false;
  }
  norm = 0.0;
  for (int j = 0; j < n; ++j) {
    double column = 0.0;
    for (int b = 0; b < bands; ++b) column += sums[Offset(n, b, j)];
    norm = std::max(norm, column);
  }
  return true;
}

// ---- The blocked factor ----

// One step: the diagonal block at rows and columns first .. first + depth
// is factored; the trailing part starts at `start`, `rest` rows and columns
// in `blocks` blocks of kBlock.
struct Step {
  const DenseKernels *kernels;
  int n, first, depth, start, rest, blocks;
  double *u;
  // The next step's diagonal block, factored by the task that updates it
  // while the other tiles are updated (it depends on no other tile): false
  // for a pivot that is not positive.
  bool next_factored;
  double *At(int row, int column) const { return u + Offset(n, row, column); }
  int Begin(int block) const { return start + block * kBlock; }
  int End(int block) const { return std::min(n, start + (block + 1) * kBlock); }
};

// The panel right of the diagonal block, one column block: u12 = u11^-T a12.
void PanelBlock(void *context, int index) {
  const Step &s = *static_cast<const Step *>(context);
  const int begin = s.Begin(index);
  s.kernels->upper_transposed_solve(s.depth, s.At(s.first, s.first), s.n, s.End(index) - begin,
                                    s.At(s.first, begin), s.n);
}

// One tile (row block i <= column block j) of the trailing update
// a22 -= u12' u12; of a diagonal tile only the upper triangle. Tile 0, the
// first taken, is the next diagonal block, factored here at once.
void UpdateTile(void *context, int index) {
  Step &s = *static_cast<Step *>(context);
  int j = 0;
  while (index > j) index -= ++j;
  const int i = index;
  const int rows = s.Begin(i), columns = s.Begin(j);
  if (i == j) {
    const int size = s.End(i) - rows;
    s.kernels->subtract_gram_upper(size, s.depth, s.At(s.first, rows), s.n, s.At(rows, rows), s.n);
    if (i == 0) s.next_factored = s.kernels->cholesky_block(size, s.At(rows, rows), s.n);
    return;
  }
  s.kernels->subtract_transposed_product(s.End(i) - rows, s.depth, s.End(j) - columns,
                                         s.At(s.first, rows), s.n, s.At(s.first, columns), s.n,
                                         s.At(rows, columns), s.n);
}

// In place on u, which holds a's upper triangle: its factor, step by step
// (each step's diagonal block factored by the step before). False for a
// pivot that is not positive.
bool BlockedFactor(const DenseKernels &kernels, int threads, int n, double *u) {
  if (!kernels.cholesky_block(std::min(kBlock, n), u, n)) return false;
  for (int first = 0; first < n; first += kBlock) {
    const int depth = std::min(kBlock, n - first);
    const int start = first + depth, rest = n - start;
    if (rest == 0) break;
    const int blocks = (rest + kBlock - 1) / kBlock;
    Step step{&kernels, n, first, depth, start, rest, blocks, u, false};
    ParallelFor(blocks, ThreadsFor(threads, blocks, 0.5 * depth * depth * rest, kStepWorkPerThread),
                PanelBlock, &step);
    const int tiles = blocks * (blocks + 1) / 2;
    ParallelFor(tiles, ThreadsFor(threads, tiles, 0.5 * depth * rest * rest, kStepWorkPerThread),
                UpdateTile, &step);
    if (!step.next_factored) return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!(u[Offset(n, i, i)] > 0.0)) return false;
  }
  return true;
}

// ---- The condition ----

// The factor's solve, in the form the condition estimator calls it; the
// matrix is symmetric, so it is its own adjoint.
struct FactorSolver {
  using MatrixType = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>;
  using Scalar = double;
  using RealScalar = double;
  const DenseKernels *kernels;
  int n;
  const double *u;
  Eigen::Index rows() const { return n; }
  Eigen::Index cols() const { return n; }
  const FactorSolver &adjoint() const { return *this; }
  Eigen::VectorXd solve(const Eigen::VectorXd &b) const {
    Eigen::VectorXd x = b;
    kernels->pd_solve_factored(n, u, 1, x.data(), 1);
    return x;
  }
};

// The two comparison bounds: of the infinity norm and of the 1-norm of
// u^-1. Two tasks, so they may run beside other work.
struct ConditionBounds {
  const DenseKernels *kernels;
  int n;
  const double *u;
  double bound[2];
};

void ComputeBound(ConditionBounds &c, int index) {
  c.bound[index] = c.kernels->comparison_inverse_bound(c.n, c.u, index == 1);
}

// ||a^-1||_1 <= ||u^-1||_1 ||u^-T||_1 = ||u^-1||_1 ||u^-1||_inf, so the
// bounds give a reciprocal condition that the estimate can only exceed
// (it never exceeds the true norm of the inverse). Only when that bound is
// not far enough from the limit does the estimate run.
bool WellConditioned(const ConditionBounds &c, double norm) {
  const double bounded = 1.0 / (norm * c.bound[0] * c.bound[1]);
  if (norm > 0.0 && bounded > kBoundMargin * kSingularRcond) return true;
  const FactorSolver solver{c.kernels, c.n, c.u};
  return Eigen::internal::rcond_estimate_helper(norm, solver) > kSingularRcond;
}

void BoundTask(void *context, int index) {
  ComputeBound(*static_cast<ConditionBounds *>(context), index);
}

// ---- The solve ----

// The condition bounds as tasks 0 and 1, then column blocks of the
// right-hand sides, each solved with the factor.
struct SolveTasks {
  ConditionBounds condition;
  int nrhs, blocks;
  double *out;
};

void SolveTask(void *context, int index) {
  SolveTasks &p = *static_cast<SolveTasks *>(context);
  if (index < 2) {
    ComputeBound(p.condition, index);
    return;
  }
  const int block = index - 2;
  // Block boundaries on multiples of 8 columns where possible.
  const auto boundary = [&](int i) {
    const long long column = static_cast<long long>(p.nrhs) * i / p.blocks;
    return i == p.blocks ? p.nrhs : static_cast<int>(column - column % 8);
  };
  const int first = boundary(block), last = boundary(block + 1);
  if (last > first)
    p.condition.kernels->pd_solve_factored(p.condition.n, p.condition.u, last - first,
                                           p.out + first, p.nrhs);
}

// In place: out (n x nrhs) becomes (u'u)^-1 out, beside the condition
// test, which decides the result.
PdStatus SolveFactored(const DenseKernels &kernels, int threads, int n, int nrhs, const double *u,
                       double norm, double *out) {
  // Two triangular solves: 2 n^2 multiply-adds per column, in blocks of at
  // least 8 columns.
  const int blocks = ThreadsFor(threads, std::max(1, nrhs / 8), 2.0 * n * n * nrhs, 4e6);
  SolveTasks tasks{{&kernels, n, u, {0.0, 0.0}}, nrhs, blocks, out};
  ParallelFor(blocks + 2, std::min(threads, blocks + 2), SolveTask, &tasks);
  return WellConditioned(tasks.condition, norm) ? PdStatus::kDone : PdStatus::kNotPositiveDefinite;
}

// Copy, check and factor into u; `norm` as CopyChecked gives it.
PdStatus Factor(const DenseKernels &kernels, int threads, int n, const double *a, double *u,
                double &norm) {
  if (!CopyChecked(threads, n, a, u, norm)) return PdStatus::kNotFinite;
  if (!BlockedFactor(kernels, threads, n, u)) return PdStatus::kNotPositiveDefinite;
  return PdStatus::kDone;
}

}  // namespace

PdStatus ParallelCholesky(const DenseKernels &kernels, int threads, int n, const double *a,
                          double *u) {
  double norm = 0.0;
  const PdStatus factored = Factor(kernels, threads, n, a, u, norm);
  if (factored != PdStatus::kDone) return factored;
  ConditionBounds condition{&kernels, n, u, {0.0, 0.0}};
  ParallelFor(2, std::min(threads, 2), BoundTask, &condition);
  return WellConditioned(condition, norm) ? PdStatus::kDone : PdStatus::kNotPositiveDefinite;
}

PdStatus ParallelPdSolve(const DenseKernels &kernels, int threads, int n, int nrhs, const double *a,
                         const double *b, double *out) {
  const ScratchBlock factor(sizeof(double) * static_cast<std::size_t>(n) *
                            static_cast<std::size_t>(n));
  double norm = 0.0;
  const PdStatus factored = Factor(kernels, threads, n, a, factor.doubles(), norm);
  if (factored != PdStatus::kDone) return factored;
  std::copy(b, b + static_cast<std::size_t>(n) * static_cast<std::size_t>(nrhs), out);
  return SolveFactored(kernels, threads, n, nrhs, factor.doubles(), norm, out);
}

PdStatus ParallelPdInverse(const DenseKernels &kernels, int threads, int n, const double *a,
                           double *out) {
  const ScratchBlock factor(sizeof(double) * static_cast<std::size_t>(n) *
                            static_cast<std::size_t>(n));
  double norm = 0.0;
  const PdStatus factored = Factor(kernels, threads, n, a, factor.doubles(), norm);
  if (factored != PdStatus::kDone) return factored;
  std::fill(out, out + static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) out[Offset(n, i, i)] = 1.0;
  return SolveFactored(kernels, threads, n, n, factor.doubles(), norm, out);
}

}  // namespace kernels
}  // namespace mtengrt
