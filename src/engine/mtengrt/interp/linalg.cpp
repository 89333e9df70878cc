/*
 * Multiplies, solves, inverts, factorises and decomposes row-major matrices, checking shapes and
 * values and turning numerical failure into thrown errors. Products and square factorisations with
 * enough work go to the dense kernels; smaller ones run in Eigen through Lu and Llt, which raise
 * the same error codes. Least squares and rank are handed to least_squares.h after a finiteness
 * check. Eigen results pass through Fill, while kernels write straight into a NewMatrix that
 * Finish then turns into a value.
 */
#include "linalg.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <Eigen/QR>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagnostics.h"
#include "kernels/dense_kernels.h"
#include "kernels/kernel_pool.h"
#include "kernels/parallel_cholesky.h"
#include "kernels/parallel_kernels.h"
#include "least_squares.h"

namespace mtengrt {
namespace interp {
namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMap = Eigen::Map<const RowMatrix>;
using Map = Eigen::Map<RowMatrix>;

// Maps the caller's memory without copying, so the viewed matrix must outlive whatever expression
// is built on it.
ConstMap View(const MatView &m) { return ConstMap(m.data, m.rows, m.cols); }

std::string Shape(const MatView &m) {
  return std::to_string(m.rows) + "x" + std::to_string(m.cols);
}

void RequireSquare(const MatView &x, const char *what) {
  if (x.rows != x.cols)
    ThrowWhat(kNonconformable, std::string(what) + " of a " + Shape(x) + " matrix");
}

[[noreturn]] void ThrowNotFinite(const char *what) {
  ThrowWhat(kBadArgument, std::string(what) + " of a matrix with missing or infinite values");
}

void RequireFinite(const MatView &x, const char *what) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x.data[i])) ThrowNotFinite(what);
  }
}

// The errors of the kernels' positive definite factor.
void RequireFactored(kernels::PdStatus status, const char *what) {
  // A kernel that factorises also detects bad values, so its callers skip RequireFinite and get
  // the same two errors here that Llt would raise. Other statuses pass silently.
  if (status == kernels::PdStatus::kNotFinite) ThrowNotFinite(what);
  if (status == kernels::PdStatus::kNotPositiveDefinite) ThrowWhat(kNotPositiveDefinite, what);
}

// A reciprocal condition below this makes a matrix singular for our
// purposes: its solution would have no correct digit.
const double kSingularRcond = std::numeric_limits<double>::epsilon();

// Problems of at least this many multiply-adds (m k n for a product, n^3
// for a factorisation) run on the kernels chosen for the processor
// (kernels/dense_kernels.h); smaller ones on the code here, whose results
// are the same on every processor.
constexpr double kKernelWork = 64.0 * 64.0 * 64.0;

// Takes doubles so that the product of three int sizes cannot overflow. With n^3 work, a 64 x 64
// matrix (262144) reaches the threshold and goes to the kernels; 63 x 63 (250047) stays in Eigen.
bool OnKernels(double m, double k, double n) { return m * k * n >= kKernelWork; }

const kernels::DenseKernels &Kernels() { return kernels::Kernels(); }

// Evaluates an Eigen expression directly into a new record. A Map cannot be resized, so rows and
// cols must equal the expression's own shape.
template <typename Result>
Val Fill(int rows, int cols, const Result &result) {
  NewMatrix out(rows, cols);
  Map(out.data(), rows, cols) = result;
  return out.Finish();
}

Eigen::PartialPivLU<RowMatrix> Lu(const MatView &x, const char *what) {
  Eigen::PartialPivLU<RowMatrix> lu(View(x));
  // PartialPivLU does not report singularity itself: a zero pivot, or a
  // reciprocal condition that leaves no digit, is singular.
  const auto &diagonal = lu.matrixLU().diagonal();
  for (Eigen::Index i = 0; i < diagonal.size(); ++i) {
    if (diagonal(i) == 0.0) ThrowWhat(kSingularMatrix, what);
  }
  // Written as a negated comparison so that a NaN estimate, which compares false with everything,
  // also counts as singular.
  if (!(lu.rcond() > kSingularRcond)) ThrowWhat(kSingularMatrix, what);
  return lu;
}

// Checks the shape before the values, so a matrix that is not square reports kNonconformable even
// if it also holds NaNs. Eigen's LLT works from the lower triangle by default.
Eigen::LLT<RowMatrix> Llt(const MatView &x, const char *what) {
  RequireSquare(x, what);
  RequireFinite(x, what);
  Eigen::LLT<RowMatrix> llt(View(x));
  if (llt.info() != Eigen::Success) ThrowWhat(kNotPositiveDefinite, what);
  // A factor with a diagonal that is tiny against the largest is no
  // factor of a positive definite matrix in floating point.
  const RowMatrix &factor = llt.matrixLLT();
  if (factor.rows() > 0 && !(factor.diagonal().minCoeff() > 0.0))
    ThrowWhat(kNotPositiveDefinite, what);
  if (!(llt.rcond() > kSingularRcond)) ThrowWhat(kNotPositiveDefinite, what);
  return llt;
}

// Callers have already established that x has at least one column, no fewer rows than columns, and
// as many rows as y; AccurateLeastSquares relies on that.
Val QrSolve(const MatView &y, const MatView &x, const char *what) {
  RequireFinite(x, what);
  return AccurateLeastSquares(y, x, what);
}

}  // namespace

Val MatMul(const MatView &a, const MatView &b) {
  if (a.cols != b.rows) ThrowWhat(kNonconformable, Shape(a) + " * " + Shape(b));
  NewMatrix out(a.rows, b.cols);
  Map result(out.data(), a.rows, b.cols);
  // An empty inner dimension makes each element an empty sum: 2x0 times 0x3 is a 2x3 matrix of
  // zeros, which has to be written explicitly.
  if (a.cols == 0) {
    result.setZero();
  } else if (OnKernels(a.rows, a.cols, b.cols)) {
    kernels::ParallelProduct(Kernels(), kernels::KernelThreads(), a.rows, a.cols, b.cols, a.data,
                             b.data, out.data());
  } else {
    // The result is fresh memory that overlaps neither operand, so Eigen can skip its usual
    // temporary.
    result.noalias() = View(a) * View(b);
  }
  return out.Finish();
}

Val Solve(const MatView &y, const MatView &x) {
  if (x.rows != y.rows) ThrowWhat(kNonconformable, Shape(y) + " / " + Shape(x));
  if (x.rows == x.cols) {
    RequireFinite(x, "Division");
    // Only the size of x decides the path; the number of right-hand sides in y does not count.
    if (OnKernels(x.rows, x.rows, x.rows)) {
      NewMatrix out(x.cols, y.cols);
      if (!Kernels().lu_solve(x.rows, y.cols, x.data, y.data, out.data()))
        ThrowWhat(kSingularMatrix, "Division by a singular matrix");
      return out.Finish();
    }
    const auto lu = Lu(x, "Division by a singular matrix");
    return Fill(x.cols, y.cols, lu.solve(View(y)));
  }
  // A wide x, or one without columns, falls through to the shape error below.
  if (x.rows > x.cols && x.cols > 0) return QrSolve(y, x, "Least squares");
  ThrowWhat(kNonconformable, Shape(y) + " / " + Shape(x));
}

Val Inverse(const MatView &x) {
  RequireSquare(x, "inv");
  RequireFinite(x, "inv");
  if (OnKernels(x.rows, x.rows, x.rows)) {
    NewMatrix out(x.rows, x.cols);
    if (!kernels::ParallelInverse(Kernels(), kernels::KernelThreads(), x.rows, x.data, out.data()))
      ThrowWhat(kSingularMatrix, "inv");
    return out.Finish();
  }
  const auto lu = Lu(x, "inv");
  return Fill(x.rows, x.cols, lu.inverse());
}

Val InversePd(const MatView &x) {
  // A matrix that is not square skips the kernels and goes to Llt, whose RequireSquare raises the
  // error.
  if (x.rows == x.cols && OnKernels(x.rows, x.rows, x.rows)) {
    NewMatrix out(x.rows, x.cols);
    RequireFactored(
        kernels::ParallelPdInverse(Kernels(), kernels::KernelThreads(), x.rows, x.data, out.data()),
        "invpd");
    return out.Finish();
  }
  const auto llt = Llt(x, "invpd");
  return Fill(x.rows, x.cols, llt.solve(RowMatrix::Identity(x.rows, x.cols)));
}

double Determinant(const MatView &x) {
  RequireSquare(x, "det");
  // The determinant of an empty matrix is the empty product, 1.
  if (x.rows == 0) return 1.0;
  // Full pivoting finds the rank, so a singular matrix gives exactly 0.
  Eigen::FullPivLU<RowMatrix> lu(View(x));
  if (!lu.isInvertible()) return 0.0;
  return lu.determinant();
}

Val Cholesky(const MatView &x) {
  if (x.rows == x.cols && OnKernels(x.rows, x.rows, x.rows)) {
    NewMatrix out(x.rows, x.cols);
    RequireFactored(
        kernels::ParallelCholesky(Kernels(), kernels::KernelThreads(), x.rows, x.data, out.data()),
        "chol");
    return out.Finish();
  }
  const auto llt = Llt(x, "chol");
  // Gives the upper factor U with U'U = x, zeros filled in below the diagonal: {4 2, 2 5} gives {2
  // 1, 0 2}.
  return Fill(x.rows, x.cols, llt.matrixU().toDenseMatrix());
}

Val SolvePd(const MatView &b, const MatView &a) {
  if (a.rows != b.rows) ThrowWhat(kNonconformable, "solpd of " + Shape(b) + " and " + Shape(a));
  if (a.rows == a.cols && OnKernels(a.rows, a.rows, a.rows)) {
    NewMatrix out(a.cols, b.cols);
    RequireFactored(kernels::ParallelPdSolve(Kernels(), kernels::KernelThreads(), a.rows, b.cols,
                                             a.data, b.data, out.data()),
                    "solpd");
    return out.Finish();
  }
  const auto llt = Llt(a, "solpd");
  return Fill(a.cols, b.cols, llt.solve(View(b)));
}

Val LeastSquares(const MatView &y, const MatView &x) {
  if (x.rows != y.rows) ThrowWhat(kNonconformable, "olsqr of " + Shape(y) + " and " + Shape(x));
  // A square x is accepted and still solved by least squares, unlike in Solve, which uses LU for
  // it.
  if (x.cols == 0 || x.rows < x.cols)
    ThrowWhat(kNonconformable, "olsqr needs at least as many rows as columns");
  return QrSolve(y, x, "olsqr");
}

Val Transpose(const MatView &x) {
  NewMatrix out(x.cols, x.rows);
  double *o = out.data();
  for (int r = 0; r < x.rows; ++r) {
    for (int c = 0; c < x.cols; ++c) {
      // Element (r, c) moves from r * cols + c to c * rows + r: in a 2x3 matrix, (0, 1) goes from
      // offset 1 to 2. The casts come before the multiplications so that large offsets do not
      // overflow an int.
      o[static_cast<std::size_t>(c) * x.rows + r] =
          x.data[static_cast<std::size_t>(r) * x.cols + c];
    }
  }
  return out.Finish();
}

namespace {

// Square, finite and symmetric up to the rounding of a computed product
// such as a'a; the lower triangle is what the solver uses.
void RequireSymmetric(const MatView &x, const char *what) {
  RequireSquare(x, what);
  RequireFinite(x, what);
  // maxCoeff below needs at least one element.
  if (x.rows == 0) return;
  // Scales with the largest magnitude: for 1000 the two halves may differ by about 1.4e-11.
  const double tolerance =
      64 * std::numeric_limits<double>::epsilon() * View(x).cwiseAbs().maxCoeff();
  for (int r = 0; r < x.rows; ++r) {
    for (int c = 0; c < r; ++c) {
      if (!(std::fabs(x.data[static_cast<std::size_t>(r) * x.cols + c] -
                      x.data[static_cast<std::size_t>(c) * x.cols + r]) <= tolerance))
        ThrowWhat(kBadArgument, std::string(what) + " of a matrix that is not symmetric");
    }
  }
}

}  // namespace

Val SymmetricEigenvalues(const MatView &x) {
  RequireSymmetric(x, "eigh");
  if (x.rows == 0) return Fill(0, 0, RowMatrix(0, 0));
  Eigen::SelfAdjointEigenSolver<RowMatrix> solver(View(x), Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) ThrowWhat(kBadArgument, "eigh did not converge");
  return Fill(x.rows, 1, solver.eigenvalues());
}

void SymmetricEigenpairs(const MatView &x, Val &values, Val &vectors) {
  RequireSymmetric(x, "eighv");
  if (x.rows == 0) {
    values = Fill(0, 0, RowMatrix(0, 0));
    vectors = Fill(0, 0, RowMatrix(0, 0));
    return;
  }
  Eigen::SelfAdjointEigenSolver<RowMatrix> solver(View(x), Eigen::ComputeEigenvectors);
  if (solver.info() != Eigen::Success) ThrowWhat(kBadArgument, "eighv did not converge");
  RowMatrix v = solver.eigenvectors();
  // A vector's sign is free; its largest component is made positive, so
  // results are reproducible. Of components equal in magnitude up to
  // rounding (a relative 1e-12), the first counts.
  for (Eigen::Index c = 0; c < v.cols(); ++c) {
    const double largest = v.col(c).cwiseAbs().maxCoeff();
    // The scan ends at the latest on the largest component itself. For (0.6, -0.8) it stops at
    // -0.8 and the column becomes (-0.6, 0.8).
    Eigen::Index first = 0;
    while (std::fabs(v(first, c)) < largest * (1 - 1e-12)) ++first;
    if (v(first, c) < 0) v.col(c) = -v.col(c);
  }
  // Flipping a vector's sign leaves its eigenvalue unchanged, so the values need no matching step.
  // Both outputs are assigned after the convergence check, so that error leaves them untouched.
  values = Fill(x.rows, 1, solver.eigenvalues());
  vectors = Fill(x.rows, x.rows, v);
}

Val SingularValues(const MatView &x) {
  RequireFinite(x, "svd");
  const int n = std::min(x.rows, x.cols);
  if (n == 0) return Fill(0, 0, RowMatrix(0, 0));
  // Copies x into a column-major matrix and asks for no singular vectors. A 5x3 matrix gives a 3x1
  // column.
  Eigen::BDCSVD<Eigen::MatrixXd> svd(Eigen::MatrixXd(View(x)));
  return Fill(n, 1, svd.singularValues());
}

int Rank(const MatView &x) {
  // NumericalRank expects finite values, so the check has to come first.
  RequireFinite(x, "rank");
  return NumericalRank(x);
}

}  // namespace interp
}  // namespace mtengrt
