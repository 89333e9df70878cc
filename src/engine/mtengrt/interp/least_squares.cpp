#include "least_squares.h"

#include <Eigen/Core>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <vector>

#include "diagnostics.h"
#include "extended_precision.h"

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
  std::vector<double> scales(static_cast<std::size_t>(x.cols), 1.0);
  for (int c = 0; c < x.cols; ++c) {
    double largest = 0;
    for (int r = 0; r < x.rows; ++r)
      largest = std::max(largest, std::fabs(x.data[static_cast<std::size_t>(r) * x.cols + c]));
    if (largest > 0) {
      int exponent;
      std::frexp(largest, &exponent);
      scales[static_cast<std::size_t>(c)] = std::ldexp(1.0, -exponent);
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

// One corrected step for a large problem solved in double: with the
// residual r = y - a b in long double, the correction solves
// R'R P'db = P'a'r from the factor alone. It is the augmented step above
// without its two passes of Q, which matter only for a residual that the
// factor's own rounding has made inconsistent; a fresh long double residual
// is not.
void RefineSemiNormal(const Eigen::ColPivHouseholderQR<Dense<double>> &qr, const Dense<double> &a,
                      const Dense<long double> &y, Dense<long double> &b) {
  const Eigen::Index p = a.cols();
  const auto r = qr.matrixQR().topLeftCorner(p, p).template triangularView<Eigen::Upper>();
  const Dense<long double> residual = y - LongProduct(a, b);
  const Dense<double> g = LongTransposeProduct(a, residual).cast<double>();
  const Dense<double> h = r.transpose().solve(qr.colsPermutation().transpose() * g);
  const Dense<double> dz = r.solve(h);
  b += Dense<double>(qr.colsPermutation() * dz).cast<long double>();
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

}  // namespace

Val AccurateLeastSquares(const MatView &y, const MatView &x, const char *what) {
  const std::vector<double> scales = ColumnScales(x);
  const double work = static_cast<double>(x.rows) * x.cols * x.cols;
  if (work <= kExtendedWork) return ExtendedSolve(y, x, scales, what);

  const Dense<double> a = Scaled<double>(x, scales);
  Eigen::ColPivHouseholderQR<Dense<double>> qr(a);
  double condition;
  if (RankOf(qr, condition) < x.cols) Dependent(what);
  if (condition > kDoubleCondition) return ExtendedSolve(y, x, scales, what);
  Dense<long double> b = qr.solve(Columns<double>(y)).cast<long double>();
  ExtendedPrecision precision;
  RefineSemiNormal(qr, a, Columns<long double>(y), b);
  return Finish(b, scales);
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
