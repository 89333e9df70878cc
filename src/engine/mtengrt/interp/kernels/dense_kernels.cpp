// The kernels of dense_kernels.h with Eigen, compiled once per instruction
// set. MTENGRT_KERNEL_ISA names this object's namespace (baseline when not
// given). An instruction-set object is also compiled with Eigen renamed
// (-DEigen=Eigen_avx2): Eigen's templates are inline functions that the
// linker keeps one copy of, and a copy compiled for AVX2 must never serve a
// baseline caller. The build checks that such an object defines nothing
// outside its own namespaces (check_kernel_symbols.cmake), so this file must
// not instantiate standard-library templates on plain types out of line.
#include "dense_kernels.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#ifndef MTENGRT_KERNEL_ISA
#define MTENGRT_KERNEL_ISA baseline
#endif

#include "mtengrt/block_pool.h"
#include "qr_kernels.h"

// With eight vector registers (32-bit x86) Eigen's AVX2 product kernel
// spills its accumulators to the stack on every step: the products, and the
// solves and factor steps made of them, then run on the packed kernel.
#if defined(__i386__) && defined(__AVX2__)
#define MTENGRT_PACKED_PRODUCT
#include "packed_product.h"
#endif

namespace mtengrt {
namespace kernels {
namespace MTENGRT_KERNEL_ISA {
namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMap = Eigen::Map<const RowMatrix>;
using Map = Eigen::Map<RowMatrix>;

// A reciprocal condition below this makes a matrix singular for our
// purposes: its solution would have no correct digit.
const double kSingularRcond = std::numeric_limits<double>::epsilon();
// Products with every dimension at least this go to the blocked routine
// with pooled packing space (below it Eigen would not block them either).
constexpr int kBlockedMinimum = 16;

void BlockedProduct(int m, int k, int n, const double *a, const double *b, double *c);

// Small and thin products as Eigen chooses for them (coefficient loops,
// matrix times vector); the rest blocked, with the packing space from the
// engine's block cache.
void Product(int m, int k, int n, const double *a, const double *b, double *c) {
  if (m < kBlockedMinimum || k < kBlockedMinimum || n < kBlockedMinimum) {
    Map(c, m, n).noalias() = ConstMap(a, m, k) * ConstMap(b, k, n);
    return;
  }
  BlockedProduct(m, k, n, a, b, c);
}

// PartialPivLU does not report singularity itself: a zero pivot, or a
// reciprocal condition that leaves no digit, is singular.
template <typename Lu>
bool Invertible(const Lu &lu) {
  const auto &diagonal = lu.matrixLU().diagonal();
  for (Eigen::Index i = 0; i < diagonal.size(); ++i) {
    if (diagonal(i) == 0.0) return false;
  }
  return lu.rcond() > kSingularRcond;
}

bool LuSolve(int n, int nrhs, const double *x, const double *y, double *out) {
  const Eigen::PartialPivLU<RowMatrix> lu(ConstMap(x, n, n));
  if (!Invertible(lu)) return false;
  Map(out, n, nrhs) = lu.solve(ConstMap(y, n, nrhs));
  return true;
}

bool LuInverse(int n, const double *x, double *out) {
  const Eigen::PartialPivLU<RowMatrix> lu(ConstMap(x, n, n));
  if (!Invertible(lu)) return false;
  Map(out, n, n) = lu.inverse();
  return true;
}

// The upper factor of a row-major matrix is stored row by row, as the
// result wants it: no transposed copy (which costs as much as the
// factorisation at n = 1000).
template <typename Matrix>
using UpperLlt = Eigen::LLT<Matrix, Eigen::Upper>;

bool LuFactor(int n, double *lu, int *perm) {
  Map matrix(lu, n, n);
  const Eigen::PartialPivLU<Eigen::Ref<RowMatrix>> factor(matrix);
  if (!Invertible(factor)) return false;
  const auto &indices = factor.permutationP().indices();
  for (int i = 0; i < n; ++i) perm[i] = indices(i);
  return true;
}

using StridedMap = Eigen::Map<RowMatrix, 0, Eigen::OuterStride<>>;

StridedMap Strided(double *data, int rows, int cols, int ld) {
  return StridedMap(data, rows, cols, Eigen::OuterStride<>(ld));
}

#ifdef MTENGRT_PACKED_PRODUCT
// By blocks of rows: each block first loses the part of the rows already
// solved, a product on the packed kernel that is nearly all of the work,
// and is then solved against its diagonal block by Eigen.
constexpr int kSolveBlockRows = 48;

void LuSolveFactored(int n, const double *lu, int nrhs, double *b, int ldb) {
  const ConstMap factor(lu, n, n);
  const auto row = [](const double *m, int i, int ld) {
    return m + static_cast<std::ptrdiff_t>(i) * ld;
  };
  // L^-1 b from the top.
  for (int first = 0; first < n; first += kSolveBlockRows) {
    const int rows = std::min(kSolveBlockRows, n - first);
    double *block = b + static_cast<std::ptrdiff_t>(first) * ldb;
    PackedProductAdd(rows, first, nrhs, -1.0, row(lu, first, n), n, 1, b, ldb, block, ldb);
    StridedMap part = Strided(block, rows, nrhs, ldb);
    factor.block(first, first, rows, rows).triangularView<Eigen::UnitLower>().solveInPlace(part);
  }
  // U^-1 of that from the bottom.
  for (int end = n; end > 0; end -= kSolveBlockRows) {
    const int first = std::max(0, end - kSolveBlockRows), rows = end - first;
    double *block = b + static_cast<std::ptrdiff_t>(first) * ldb;
    PackedProductAdd(rows, n - end, nrhs, -1.0, row(lu, first, n) + end, n, 1, row(b, end, ldb),
                     ldb, block, ldb);
    StridedMap part = Strided(block, rows, nrhs, ldb);
    factor.block(first, first, rows, rows).triangularView<Eigen::Upper>().solveInPlace(part);
  }
}
#else
void LuSolveFactored(int n, const double *lu, int nrhs, double *b, int ldb) {
  StridedMap columns = Strided(b, n, nrhs, ldb);
  const ConstMap factor(lu, n, n);
  factor.triangularView<Eigen::UnitLower>().solveInPlace(columns);
  factor.triangularView<Eigen::Upper>().solveInPlace(columns);
}
#endif

// A factor with a diagonal that is tiny against the largest is no factor of
// a positive definite matrix in floating point.
template <typename Llt>
bool PositiveDefinite(const Llt &llt) {
  if (llt.info() != Eigen::Success) return false;
  const auto &factor = llt.matrixLLT();
  if (factor.rows() > 0 && !(factor.diagonal().minCoeff() > 0.0)) return false;
  return llt.rcond() > kSingularRcond;
}

// Factorised in place in the output.
bool Cholesky(int n, const double *a, double *u) {
  Map factor(u, n, n);
  factor = ConstMap(a, n, n);
  const UpperLlt<Eigen::Ref<RowMatrix>> llt(factor);
  if (!PositiveDefinite(llt)) return false;
  factor.triangularView<Eigen::StrictlyLower>().setZero();
  return true;
}

bool PdSolve(int n, int nrhs, const double *a, const double *b, double *out) {
  const UpperLlt<RowMatrix> llt(ConstMap(a, n, n));
  if (!PositiveDefinite(llt)) return false;
  Map(out, n, nrhs) = llt.solve(ConstMap(b, n, nrhs));
  return true;
}

// ---- The steps of the blocked Cholesky factor ----

bool CholeskyBlock(int n, double *a, int ld) {
  StridedMap block = Strided(a, n, n, ld);
  const Eigen::LLT<Eigen::Ref<RowMatrix, 0, Eigen::OuterStride<>>, Eigen::Upper> llt(block);
  return llt.info() == Eigen::Success;
}

// The packing space of one blocked product or triangular solve, from the
// engine's block cache. Eigen would allocate it on every call and free it
// at the end; the steps of a factorisation make hundreds of such calls, and
// a heap that hands freed blocks back to the system (the Windows one does)
// has every call fault the same pages in again. The block sizes are those
// Eigen's own blocking chooses for the same call (`mc` and `nc` already
// swapped as it swaps them for a row-major destination), and so are the
// parts' sizes.
template <int KcFactor>
class PackingSpace : public Eigen::internal::level3_blocking<double, double> {
 public:
  PackingSpace(Eigen::Index mc, Eigen::Index nc, Eigen::Index kc, bool l3_blocking) {
    m_mc = mc;
    m_nc = nc;
    m_kc = kc;
    Eigen::Index n = nc;
    Eigen::internal::computeProductBlockingSizes<double, double, KcFactor>(
        m_kc, m_mc, l3_blocking ? m_nc : n, Eigen::Index{1});
    // What Eigen's own blocking allocates (its routines take at most
    // kc x mc and kc x nc from the two parts; without level-3 blocking nc
    // stays the whole width). Each part rounded up to whole cache lines,
    // so the second is aligned as the first.
    const std::size_t a = Lines(static_cast<std::size_t>(m_kc) * static_cast<std::size_t>(m_mc));
    const std::size_t b = Lines(static_cast<std::size_t>(m_kc) * static_cast<std::size_t>(m_nc));
    bytes_ = (a + b) * sizeof(double) + kAlign;
    raw_ = AllocatePooled(bytes_);
    if (raw_ == nullptr) throw std::bad_alloc();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw_);
    m_blockA = reinterpret_cast<double *>((at + kAlign - 1) & ~std::uintptr_t{kAlign - 1});
    m_blockB = m_blockA + a;
  }
  ~PackingSpace() { FreePooled(raw_, bytes_); }
  PackingSpace(const PackingSpace &) = delete;
  PackingSpace &operator=(const PackingSpace &) = delete;

 private:
  static constexpr std::size_t kAlign = 64;
  static std::size_t Lines(std::size_t doubles) {
    const std::size_t per_line = kAlign / sizeof(double);
    return (doubles + per_line - 1) / per_line * per_line;
  }
  void *raw_;
  std::size_t bytes_;
};

// u^T x = b in place: u upper (row-major, stride ldu) read as the lower
// column-major matrix u^T, b n x ncols row-major.
void UpperTransposedSolve(int n, const double *u, int ldu, int ncols, double *b, int ldb) {
  if (n == 0 || ncols == 0) return;
  // A row-major right-hand side: Eigen's blocking swaps its dimensions.
  PackingSpace<4> space(ncols, n, n, false);
  using LowerSolve =
      Eigen::internal::triangular_solve_matrix<double, Eigen::Index, Eigen::OnTheLeft, Eigen::Lower,
                                               false, Eigen::ColMajor, Eigen::RowMajor, 1>;
  LowerSolve::run(n, ncols, u, ldu, b, 1, ldb, space);
}

// c (m x n) -= a^T b: a is k x m, so a^T is column-major with stride lda.
void SubtractTransposedProduct(int m, int k, int n, const double *a, int lda, const double *b,
                               int ldb, double *c, int ldc) {
  if (m == 0 || n == 0 || k == 0) return;
#ifdef MTENGRT_PACKED_PRODUCT
  PackedProductAdd(m, k, n, -1.0, a, 1, lda, b, ldb, c, ldc);
#else
  PackingSpace<1> space(n, m, k, true);
  Eigen::internal::general_matrix_matrix_product<Eigen::Index, double, Eigen::ColMajor, false,
                                                 double, Eigen::RowMajor, false, Eigen::RowMajor,
                                                 1>::run(m, n, k, a, lda, b, ldb, c, 1, ldc, -1.0,
                                                         space);
#endif
}

// c (m x n) = a b, all three row-major and contiguous.
void BlockedProduct(int m, int k, int n, const double *a, const double *b, double *c) {
  Map(c, m, n).setZero();
#ifdef MTENGRT_PACKED_PRODUCT
  PackedProductAdd(m, k, n, 1.0, a, k, 1, b, n, c, n);
#else
  PackingSpace<1> space(n, m, k, true);
  Eigen::internal::general_matrix_matrix_product<Eigen::Index, double, Eigen::RowMajor, false,
                                                 double, Eigen::RowMajor, false, Eigen::RowMajor,
                                                 1>::run(m, n, k, a, k, b, n, c, 1, n, 1.0, space);
#endif
}

// The upper triangle of c (n x n) -= p^T p, p = a (k x n).
void SubtractGramUpper(int n, int k, const double *a, int lda, double *c, int ldc) {
  if (n == 0 || k == 0) return;
  PackingSpace<1> space(n, n, k, false);
  Eigen::internal::general_matrix_matrix_triangular_product<
      Eigen::Index, double, Eigen::ColMajor, false, double, Eigen::RowMajor, false, Eigen::RowMajor,
      1, Eigen::Upper>::run(n, k, a, lda, a, lda, c, 1, ldc, -1.0, space);
}

void PdSolveFactored(int n, const double *u, int nrhs, double *b, int ldb) {
  const auto factor = ConstMap(u, n, n).triangularView<Eigen::Upper>();
  if (nrhs == 1 && ldb == 1) {
    Eigen::Map<Eigen::VectorXd> column(b, n);
    factor.transpose().solveInPlace(column);
    factor.solveInPlace(column);
    return;
  }
  StridedMap columns = Strided(b, n, nrhs, ldb);
  factor.transpose().solveInPlace(columns);
  factor.solveInPlace(columns);
}

// Both solves run along the rows of u, which are contiguous.
double ComparisonInverseBound(int n, const double *u, bool transposed) {
  const ConstMap factor(u, n, n);
  Eigen::VectorXd x(n);
  if (!transposed) {
    // x_i = (1 + sum_{j>i} |u_ij| x_j) / |u_ii|, from the last row up.
    for (int i = n - 1; i >= 0; --i) {
      const int rest = n - 1 - i;
      x(i) = (1.0 + factor.row(i).tail(rest).cwiseAbs().dot(x.tail(rest))) / std::abs(factor(i, i));
    }
  } else {
    // x_i = (1 + sum_{j<i} |u_ji| x_j) / |u_ii|: row i, once solved, adds
    // its part to the sums of the later rows (kept in x meanwhile).
    x.setZero();
    for (int i = 0; i < n; ++i) {
      const int rest = n - 1 - i;
      x(i) = (1.0 + x(i)) / std::abs(factor(i, i));
      x.tail(rest) += x(i) * factor.row(i).tail(rest).cwiseAbs().transpose();
    }
  }
  // A NaN (an infinite bound times a zero element) is kept, not skipped.
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!(x(i) <= largest)) largest = x(i);
  }
  return largest;
}

#define MTENGRT_STRINGIFY2(x) #x
#define MTENGRT_STRINGIFY(x) MTENGRT_STRINGIFY2(x)

const DenseKernels kTable = {MTENGRT_STRINGIFY(MTENGRT_KERNEL_ISA), Product, LuSolve, LuInverse,
                             LuFactor, LuSolveFactored, Cholesky, PdSolve, CholeskyBlock,
                             UpperTransposedSolve, SubtractTransposedProduct, SubtractGramUpper,
                             PdSolveFactored, ComparisonInverseBound,
                             // Least squares
                             QrUpper, ResidualCorrelation};

}  // namespace

const DenseKernels &Table() { return kTable; }

}  // namespace MTENGRT_KERNEL_ISA
}  // namespace kernels
}  // namespace mtengrt
