#include "least_squares.h"

#include <Eigen/Core>
#include <Eigen/QR>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "diagnostics.h"
#include "extended_precision.h"
#include "kernels/dense_kernels.h"
#include "kernels/kernel_pool.h"
#include "kernels/parallel_qr.h"

namespace mtengrt {
namespace interp {
namespace {

template <typename T>
using Dense = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;

// Problems up to this many multiplications of a QR (rows x cols^2) are
// factorised in long double; above it the double path runs first.
constexpr double kExtendedWork = 4e6;
// A double QR whose scaled condition estimate passes this leaves fewer than
// the digits the refined result should have: it is redone in long double.
constexpr double kDoubleCondition = 1e6;

// 2^-e for each column, e the exponent of its largest magnitude (1 for a
// column of zeros, which the rank test then finds).
std::vector<double> ColumnScales(const MatView &x) {
  std::vector<double> largest(static_cast<std::size_t>(x.cols), 0.0);
  for (int r = 0; r < x.rows; ++r) {
    const double *row = x.data + static_cast<std::size_t>(r) * x.cols;
    for (int c = 0; c < x.cols; ++c) largest[c] = std::max(largest[c], std::fabs(row[c]));
  }
  std::vector<double> scales(static_cast<std::size_t>(x.cols), 1.0);
  for (int c = 0; c < x.cols; ++c) {
    if (largest[c] > 0) {
      int exponent;
      std::frexp(largest[c], &exponent);
      scales[c] = std::ldexp(1.0, -exponent);
    }
  }
  return scales;
}

template <typename T>
Dense<T> Scaled(const MatView &x, const std::vector<double> &scales) {
  Dense<T> a(x.rows, x.cols);
  for (int r = 0; r < x.rows; ++r) {
    for (int c = 0; c < x.cols; ++c)
      a(r, c) = static_cast<T>(x.data[static_cast<std::size_t>(r) * x.cols + c] *
                               scales[static_cast<std::size_t>(c)]);
  }
  return a;
}

template <typename T>
Dense<T> Columns(const MatView &y) {
  Dense<T> b(y.rows, y.cols);
  for (int r = 0; r < y.rows; ++r) {
    for (int c = 0; c < y.cols; ++c)
      b(r, c) = static_cast<T>(y.data[static_cast<std::size_t>(r) * y.cols + c]);
  }
  return b;
}

// The rank of a column-pivoted QR by the engine's rule, and the ratio of
// its largest to its smallest pivot (a condition estimate).
template <typename Qr>
int RankOf(const Qr &qr, double &condition) {
  const auto diagonal = qr.matrixQR().diagonal().cwiseAbs();
  const Eigen::Index n = diagonal.size();
  if (n == 0) {
    condition = 1;
    return 0;
  }
  const double largest = static_cast<double>(diagonal.maxCoeff());
  int rank = 0;
  double smallest = largest;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double pivot = static_cast<double>(diagonal(i));
    if (pivot > kRankTolerance * largest) {
      ++rank;
      smallest = std::min(smallest, pivot);
    }
  }
  condition = largest > 0 ? largest / smallest : INFINITY;
  if (largest == 0) return 0;
  return rank;
}

// a b and a' r accumulated in long double, whatever a's type.
template <typename T>
Dense<long double> LongProduct(const Dense<T> &a, const Dense<long double> &b) {
  Dense<long double> out = Dense<long double>::Zero(a.rows(), b.cols());
  for (Eigen::Index k = 0; k < b.cols(); ++k) {
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
      const long double bj = b(j, k);
      for (Eigen::Index i = 0; i < a.rows(); ++i)
        out(i, k) += static_cast<long double>(a(i, j)) * bj;
    }
  }
  return out;
}

template <typename T>
Dense<long double> LongTransposeProduct(const Dense<T> &a, const Dense<long double> &r) {
  Dense<long double> out(a.cols(), r.cols());
  for (Eigen::Index k = 0; k < r.cols(); ++k) {
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
      long double sum = 0;
      for (Eigen::Index i = 0; i < a.rows(); ++i)
        sum += static_cast<long double>(a(i, j)) * r(i, k);
      out(j, k) = sum;
    }
  }
  return out;
}

Val Finish(const Dense<long double> &b, const std::vector<double> &scales) {
  NewMatrix out(static_cast<int>(b.rows()), static_cast<int>(b.cols()));
  for (Eigen::Index r = 0; r < b.rows(); ++r) {
    for (Eigen::Index c = 0; c < b.cols(); ++c)
      out.data()[static_cast<std::size_t>(r) * b.cols() + c] =
          static_cast<double>(b(r, c)) * scales[static_cast<std::size_t>(r)];
  }
  return out.Finish();
}

[[noreturn]] void Dependent(const char *what) {
  ThrowWhat(kSingularMatrix, std::string(what) + ": columns are dependent");
}

// Refines b for min |a b - y| on the augmented system r + a b = y, a'r = 0
// (residual r), with the factors of a and the residuals of both equations
// in long double: unlike a refinement of b alone, it also removes the error
// that a large residual (a poor fit) feeds through the factorisation, which
// grows with the square of the condition.
template <typename T>
void RefineAugmented(const Eigen::ColPivHouseholderQR<Dense<T>> &qr, const Dense<T> &a,
                     const Dense<long double> &y, Dense<long double> &b, int steps) {
  const Eigen::Index p = a.cols();
  const auto r = qr.matrixQR().topLeftCorner(p, p).template triangularView<Eigen::Upper>();
  Dense<long double> residual = y - LongProduct(a, b);
  for (int step = 0; step < steps; ++step) {
    const Dense<T> f = (y - residual - LongProduct(a, b)).template cast<T>();
    const Dense<T> g = (-LongTransposeProduct(a, residual)).template cast<T>();
    // With a P = Q [R; 0]: h = R^-T P' g, d = Q' f.
    const Dense<T> h = r.transpose().solve(qr.colsPermutation().transpose() * g);
    Dense<T> d = qr.householderQ().adjoint() * f;
    const Dense<T> dz = r.solve(d.topRows(p) - h);
    d.topRows(p) = h;
    residual += Dense<T>(qr.householderQ() * d).template cast<long double>();
    b += Dense<T>(qr.colsPermutation() * dz).template cast<long double>();
  }
}

Val ExtendedSolve(const MatView &y, const MatView &x, const std::vector<double> &scales,
                  const char *what) {
  ExtendedPrecision precision;
  const Dense<long double> a = Scaled<long double>(x, scales);
  const Dense<long double> rhs = Columns<long double>(y);
  Eigen::ColPivHouseholderQR<Dense<long double>> qr(a);
  double condition;
  if (RankOf(qr, condition) < x.cols) Dependent(what);
  Dense<long double> b = qr.solve(rhs);
  RefineAugmented(qr, a, rhs, b, 2);
  return Finish(b, scales);
}

// ---- Large problems: a double QR on the kernels ----

// Set by the test hook: every problem takes the double QR first.
std::atomic<bool> force_double_qr{false};
// For the test hook: the path of the latest solve.
std::atomic<bool> latest_kept_double{false};

// Largest magnitude the double path takes: the baseline kernels split
// factors (Dekker's product), which overflows near 2^996.
constexpr double kDoubleRange = 1e290;

bool InDoubleRange(const double *values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!(std::fabs(values[i]) < kDoubleRange)) return false;
  }
  return true;
}

// The double path: R and Q'y from the unpivoted QR of [x S | y] on the
// kernels, the rank and the condition from a column-pivoted QR of the small
// R (whose column norms are those of x S: it pivots as x S would), then one
// corrected semi-normal step, R'R d = S x'r with the residual r and x'r in
// double-double. b is the solution for x S (rows of b). False when the
// rank, the condition or the range of the values needs the long double
// factorisation of the whole problem instead.
bool DoubleSolve(const MatView &y, const MatView &x, const std::vector<double> &scales,
                 std::vector<double> &b) {
  const int n = x.cols, q = y.cols, width = n + q;
  if (!InDoubleRange(y.data, y.size())) return false;
  for (const double scale : scales) {
    if (scale * kDoubleRange < 1) return false;  // a column reaches 2^e >= the range
  }
  const kernels::DenseKernels &table = kernels::Kernels();
  const int threads = kernels::KernelThreads();
  std::vector<double> upper(static_cast<std::size_t>(width) * width);
  kernels::ParallelQrUpper(table, threads, x.rows, n, x.data, n, scales.data(), q, y.data, q,
                           upper.data());
  using RowDense = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::Map<const RowDense> whole(upper.data(), width, width);
  const Dense<double> r = whole.topLeftCorner(n, n);
  const Eigen::ColPivHouseholderQR<Dense<double>> pivoted(r);
  double condition;
  if (RankOf(pivoted, condition) < n || condition > kDoubleCondition) return false;

  const auto triangle = r.triangularView<Eigen::Upper>();
  const Dense<double> solution = triangle.solve(Dense<double>(whole.topRightCorner(n, q)));
  // The residual takes x itself and S b, one row per column of y.
  std::vector<double> unscaled(static_cast<std::size_t>(q) * n);
  for (int k = 0; k < q; ++k) {
    for (int j = 0; j < n; ++j) unscaled[k * n + j] = solution(j, k) * scales[j];
  }
  if (!InDoubleRange(unscaled.data(), unscaled.size())) return false;
  std::vector<double> g(unscaled.size());
  kernels::ParallelResidualCorrelation(table, threads, x.rows, n, q, x.data, n, y.data, q,
                                       unscaled.data(), g.data());
  Dense<double> correction(n, q);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < q; ++k) correction(j, k) = g[k * n + j] * scales[j];
  }
  triangle.transpose().solveInPlace(correction);
  triangle.solveInPlace(correction);
  b.resize(static_cast<std::size_t>(n) * q);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < q; ++k) b[j * q + k] = solution(j, k) + correction(j, k);
  }
  return true;
}

Val FinishRows(const std::vector<double> &b, int rows, int cols,
               const std::vector<double> &scales) {
  NewMatrix out(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      out.data()[static_cast<std::size_t>(r) * cols + c] =
          b[static_cast<std::size_t>(r) * cols + c] * scales[r];
  }
  return out.Finish();
}

}  // namespace

void ForceDoubleQr(bool force) { force_double_qr.store(force, std::memory_order_relaxed); }

bool LatestSolveKeptDoubleQr() { return latest_kept_double.load(std::memory_order_relaxed); }

Val AccurateLeastSquares(const MatView &y, const MatView &x, const char *what) {
  const std::vector<double> scales = ColumnScales(x);
  const double work = static_cast<double>(x.rows) * x.cols * x.cols;
  latest_kept_double.store(false, std::memory_order_relaxed);
  if (work <= kExtendedWork && !force_double_qr.load(std::memory_order_relaxed))
    return ExtendedSolve(y, x, scales, what);
  std::vector<double> b;
  if (!DoubleSolve(y, x, scales, b)) return ExtendedSolve(y, x, scales, what);
  latest_kept_double.store(true, std::memory_order_relaxed);
  return FinishRows(b, x.cols, y.cols, scales);
}

int NumericalRank(const MatView &x) {
  if (x.size() == 0) return 0;
  // The rank of x and of its transpose agree; factorise the tall one.
  MatView tall = x;
  std::vector<double> transposed;
  if (x.rows < x.cols) {
    transposed.resize(x.size());
    for (int r = 0; r < x.rows; ++r) {
      for (int c = 0; c < x.cols; ++c)
        transposed[static_cast<std::size_t>(c) * x.rows + r] =
            x.data[static_cast<std::size_t>(r) * x.cols + c];
    }
    tall.data = transposed.data();
    tall.rows = x.cols;
    tall.cols = x.rows;
  }
  const std::vector<double> scales = ColumnScales(tall);
  ExtendedPrecision precision;
  Eigen::ColPivHouseholderQR<Dense<long double>> qr(Scaled<long double>(tall, scales));
  double condition;
  return RankOf(qr, condition);
}

}  // namespace interp
}  // namespace mtengrt
