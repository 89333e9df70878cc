// The dense kernels: every table this processor runs (the baseline, and
// AVX2/FMA where available) against references computed here, with the
// same tolerance; the refusals of singular and indefinite matrices; and
// the engine's operators on both tables. Kernel results may differ from
// the small-problem path in the last bits (another order of summation), so
// they are held to error bounds, not to bits.
#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/LU>
#include <Eigen/QR>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "mtengrt/error_numbers.h"
#include "mtengrt/interp/kernels/dense_kernels.h"
#include "mtengrt/interp/kernels/kernel_pool.h"
#if defined(__x86_64__) || defined(__i386__)
#include "mtengrt/interp/kernels/packed_product.h"
#endif
#include "mtengrt/interp/kernels/parallel_cholesky.h"
#include "mtengrt/interp/kernels/parallel_kernels.h"
#include "mtengrt/interp/kernels/parallel_qr.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

using mtengrt::kernels::DenseKernels;
using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ConstMap = Eigen::Map<const RowMatrix>;

const double kEps = std::numeric_limits<double>::epsilon();

std::vector<const DenseKernels *> AvailableTables() {
  std::vector<const DenseKernels *> tables = {&mtengrt::kernels::BaselineKernels()};
  if (const DenseKernels *avx2 = mtengrt::kernels::Avx2Kernels()) tables.push_back(avx2);
  return tables;
}

std::vector<double> Random(int rows, int cols, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<double> values(static_cast<std::size_t>(rows) * cols);
  for (double &v : values) v = uniform(generator);
  return values;
}

// Random with n added to the diagonal: well conditioned.
std::vector<double> Invertible(int n, unsigned seed) {
  std::vector<double> x = Random(n, n, seed);
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i) * n + i] += n;
  return x;
}

// r'r / n + I for a random r: symmetric positive definite.
std::vector<double> PositiveDefinite(int n, unsigned seed) {
  const std::vector<double> r = Random(n, n, seed);
  const RowMatrix a = ConstMap(r.data(), n, n).transpose() * ConstMap(r.data(), n, n) / n +
                      RowMatrix::Identity(n, n);
  return std::vector<double>(a.data(), a.data() + a.size());
}

// The largest difference against a reference, relative to the reference's
// largest magnitude.
double RelativeError(const std::vector<double> &got, const RowMatrix &want) {
  EXPECT_EQ(got.size(), static_cast<std::size_t>(want.size()));
  const double scale = want.size() ? want.cwiseAbs().maxCoeff() : 1.0;
  double worst = 0;
  for (Eigen::Index i = 0; i < want.size(); ++i)
    worst = std::max(worst, std::fabs(got[static_cast<std::size_t>(i)] - want.data()[i]));
  return scale > 0 ? worst / scale : worst;
}

class KernelTable : public ::testing::TestWithParam<const DenseKernels *> {
 protected:
  const DenseKernels &k() const { return *GetParam(); }
};

struct ProductShape {
  int m, k, n;
};

// |c - ab| <= k eps sum |a||b| element by element, ab in long double.
void ExpectProductWithinBound(const ProductShape &s, const std::vector<double> &a,
                              const std::vector<double> &b, const std::vector<double> &c,
                              const std::string &label) {
  for (int i = 0; i < s.m; ++i) {
    for (int j = 0; j < s.n; ++j) {
      long double exact = 0, magnitude = 0;
      for (int p = 0; p < s.k; ++p) {
        const long double term =
            static_cast<long double>(a[static_cast<std::size_t>(i) * s.k + p]) *
            b[static_cast<std::size_t>(p) * s.n + j];
        exact += term;
        magnitude += std::fabs(term);
      }
      const double got = c[static_cast<std::size_t>(i) * s.n + j];
      ASSERT_LE(std::fabs(got - static_cast<double>(exact)),
                static_cast<double>(magnitude) * s.k * kEps)
          << label << " " << s.m << "x" << s.k << "x" << s.n << " at " << i << "," << j;
    }
  }
}

const ProductShape kProductShapes[] = {{1, 1, 1},   {65, 97, 131},   {200, 3, 150},
                                       {7, 500, 9}, {128, 128, 128}, {301, 160, 67}};

TEST_P(KernelTable, ProductIsWithinTheRoundingBoundOfEachElement) {
  for (const ProductShape &s : kProductShapes) {
    const std::vector<double> a = Random(s.m, s.k, 1), b = Random(s.k, s.n, 2);
    std::vector<double> c(static_cast<std::size_t>(s.m) * s.n, NAN);
    k().product(s.m, s.k, s.n, a.data(), b.data(), c.data());
    ExpectProductWithinBound(s, a, b, c, k().name);
  }
}

// Panels of rows on several threads: every row computed once, uneven
// panels included (shapes large enough to be split).
TEST_P(KernelTable, ParallelProductCoversEveryRow) {
  for (const ProductShape &s :
       {ProductShape{301, 160, 200}, ProductShape{517, 130, 250}, ProductShape{37, 700, 400}}) {
    for (const int threads : {2, 3, 8}) {
      const std::vector<double> a = Random(s.m, s.k, 3), b = Random(s.k, s.n, 4);
      std::vector<double> c(static_cast<std::size_t>(s.m) * s.n, NAN);
      mtengrt::kernels::ParallelProduct(k(), threads, s.m, s.k, s.n, a.data(), b.data(), c.data());
      ExpectProductWithinBound(s, a, b, c,
                               std::string(k().name) + " threads " + std::to_string(threads));
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The product the AVX2 table uses where there are eight vector registers,
// on every build whose processor runs it: partial register blocks on every
// edge, shapes past each level of blocking (256 deep, 96 rows, 512
// columns), a read row by row and as a transpose, operands inside larger
// matrices, and alpha a b added to c, not stored over it.
TEST(PackedProduct, AddsTheProductWithinTheRoundingBoundOfEachElement) {
  if (mtengrt::kernels::Avx2Kernels() == nullptr) GTEST_SKIP() << "no AVX2 with FMA here";
  const ProductShape shapes[] = {{1, 1, 1},   {6, 256, 4},  {7, 257, 5},
                                 {5, 600, 7}, {197, 70, 9}, {13, 20, 1030}};
  const double kAlpha = -0.5;
  for (const bool transposed : {false, true}) {
    for (const ProductShape &s : shapes) {
      // a is m x k with rows k + 3 apart, or the transpose of a k x m
      // matrix with rows m + 3 apart.
      const int lda = (transposed ? s.m : s.k) + 3, ldb = s.n + 5, ldc = s.n + 2;
      const int row_step = transposed ? 1 : lda, depth_step = transposed ? lda : 1;
      const std::vector<double> a = Random(transposed ? s.k : s.m, lda, 5);
      const std::vector<double> b = Random(s.k, ldb, 6), before = Random(s.m, ldc, 7);
      std::vector<double> c = before;
      mtengrt::kernels::avx2::PackedProductAdd(s.m, s.k, s.n, kAlpha, a.data(), row_step,
                                               depth_step, b.data(), ldb, c.data(), ldc);
      const std::string label = std::string(transposed ? "transposed " : "") + std::to_string(s.m) +
                                "x" + std::to_string(s.k) + "x" + std::to_string(s.n);
      for (int i = 0; i < s.m; ++i) {
        for (int j = 0; j < ldc; ++j) {
          const std::size_t at = static_cast<std::size_t>(i) * ldc + j;
          if (j >= s.n) {  // outside c: untouched
            ASSERT_EQ(c[at], before[at]) << label << " at " << i << "," << j;
            continue;
          }
          long double exact = before[at], magnitude = std::fabs(before[at]);
          for (int p = 0; p < s.k; ++p) {
            const long double term =
                kAlpha *
                static_cast<long double>(a[static_cast<std::size_t>(i) * row_step +
                                           static_cast<std::size_t>(p) * depth_step]) *
                b[static_cast<std::size_t>(p) * ldb + j];
            exact += term;
            magnitude += std::fabs(term);
          }
          ASSERT_LE(std::fabs(c[at] - static_cast<double>(exact)),
                    static_cast<double>(magnitude) * (s.k + 1) * kEps)
              << label << " at " << i << "," << j;
        }
      }
    }
  }
}
#endif

// The factorisations against Eigen's unblocked-size references, the path
// that small problems take: within 1e-12 of the largest element for these
// well-conditioned matrices (condition below 10).
TEST_P(KernelTable, FactorisationsAgreeWithTheReference) {
  for (const int n : {1, 77, 200}) {
    for (const int nrhs : {1, 3}) {
      const std::vector<double> x = Invertible(n, 3), y = Random(n, nrhs, 4);
      const Eigen::PartialPivLU<RowMatrix> lu(ConstMap(x.data(), n, n));
      std::vector<double> out(static_cast<std::size_t>(n) * nrhs);
      ASSERT_TRUE(k().lu_solve(n, nrhs, x.data(), y.data(), out.data()));
      EXPECT_LT(RelativeError(out, lu.solve(ConstMap(y.data(), n, nrhs))), 1e-12)
          << k().name << " lu_solve " << n;

      const std::vector<double> a = PositiveDefinite(n, 5);
      const Eigen::LLT<RowMatrix> llt(ConstMap(a.data(), n, n));
      ASSERT_TRUE(k().pd_solve(n, nrhs, a.data(), y.data(), out.data()));
      EXPECT_LT(RelativeError(out, llt.solve(ConstMap(y.data(), n, nrhs))), 1e-12)
          << k().name << " pd_solve " << n;
    }
    const std::vector<double> x = Invertible(n, 6);
    std::vector<double> out(static_cast<std::size_t>(n) * n, NAN);
    ASSERT_TRUE(k().lu_inverse(n, x.data(), out.data()));
    EXPECT_LT(
        RelativeError(out, Eigen::PartialPivLU<RowMatrix>(ConstMap(x.data(), n, n)).inverse()),
        1e-12)
        << k().name << " lu_inverse " << n;

    // The factor is upper triangular with exact zeros below the diagonal.
    const std::vector<double> a = PositiveDefinite(n, 7);
    std::vector<double> u(static_cast<std::size_t>(n) * n, NAN);
    ASSERT_TRUE(k().cholesky(n, a.data(), u.data()));
    const RowMatrix want =
        Eigen::LLT<RowMatrix>(ConstMap(a.data(), n, n)).matrixU().toDenseMatrix();
    EXPECT_LT(RelativeError(u, want), 1e-12) << k().name << " cholesky " << n;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) ASSERT_EQ(u[static_cast<std::size_t>(i) * n + j], 0.0);
    }
  }
}

// The inverse from the LU factors, its identity columns solved in blocks on
// several threads (n large enough to be split).
TEST_P(KernelTable, ParallelInverseAgreesWithTheReference) {
  for (const int n : {150, 301}) {
    const std::vector<double> x = Invertible(n, 17);
    const RowMatrix want = Eigen::PartialPivLU<RowMatrix>(ConstMap(x.data(), n, n)).inverse();
    for (const int threads : {1, 3, 8}) {
      std::vector<double> out(static_cast<std::size_t>(n) * n, NAN);
      ASSERT_TRUE(mtengrt::kernels::ParallelInverse(k(), threads, n, x.data(), out.data()));
      EXPECT_LT(RelativeError(out, want), 1e-12) << k().name << " " << n << " threads " << threads;
    }
  }
}

// ---- The blocked Cholesky factor and solve on the kernel threads ----

using mtengrt::kernels::PdStatus;

bool ExactZerosBelowTheDiagonal(const std::vector<double> &u, int n) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      if (u[static_cast<std::size_t>(i) * n + j] != 0.0) return false;
    }
  }
  return true;
}

// Sizes with one, several and a partial last block; against Eigen's factor
// and solve, and every thread count against the single-threaded result
// (tolerance 1e-12, as for the other factorisations).
TEST_P(KernelTable, ParallelCholeskyAndSolveAgreeOnEveryThreadCount) {
  for (const int n : {100, 256, 301}) {
    const std::vector<double> a = PositiveDefinite(n, 21);
    const Eigen::LLT<RowMatrix> llt(ConstMap(a.data(), n, n));
    const RowMatrix want = llt.matrixU().toDenseMatrix();
    std::vector<double> single(static_cast<std::size_t>(n) * n, NAN);
    ASSERT_EQ(mtengrt::kernels::ParallelCholesky(k(), 1, n, a.data(), single.data()),
              PdStatus::kDone);
    EXPECT_LT(RelativeError(single, want), 1e-12) << k().name << " " << n;
    for (const int threads : {2, 3, 8}) {
      std::vector<double> u(static_cast<std::size_t>(n) * n, NAN);
      ASSERT_EQ(mtengrt::kernels::ParallelCholesky(k(), threads, n, a.data(), u.data()),
                PdStatus::kDone);
      EXPECT_LT(RelativeError(u, ConstMap(single.data(), n, n)), 1e-12)
          << k().name << " " << n << " threads " << threads;
      EXPECT_TRUE(ExactZerosBelowTheDiagonal(u, n)) << k().name << " " << n;
    }
    const RowMatrix inverse = llt.solve(RowMatrix::Identity(n, n));
    for (const int threads : {1, 3}) {
      std::vector<double> out(static_cast<std::size_t>(n) * n, NAN);
      ASSERT_EQ(mtengrt::kernels::ParallelPdInverse(k(), threads, n, a.data(), out.data()),
                PdStatus::kDone);
      EXPECT_LT(RelativeError(out, inverse), 1e-12) << k().name << " " << n << " inverse";
    }
    for (const int nrhs : {1, 3, 40}) {
      const std::vector<double> y = Random(n, nrhs, 22);
      const RowMatrix solved = llt.solve(ConstMap(y.data(), n, nrhs));
      std::vector<double> first(static_cast<std::size_t>(n) * nrhs, NAN);
      ASSERT_EQ(
          mtengrt::kernels::ParallelPdSolve(k(), 1, n, nrhs, a.data(), y.data(), first.data()),
          PdStatus::kDone);
      EXPECT_LT(RelativeError(first, solved), 1e-12) << k().name << " " << n << " rhs " << nrhs;
      for (const int threads : {2, 3, 8}) {
        std::vector<double> out(static_cast<std::size_t>(n) * nrhs, NAN);
        ASSERT_EQ(mtengrt::kernels::ParallelPdSolve(k(), threads, n, nrhs, a.data(), y.data(),
                                                    out.data()),
                  PdStatus::kDone);
        EXPECT_LT(RelativeError(out, ConstMap(first.data(), n, nrhs)), 1e-12)
            << k().name << " " << n << " rhs " << nrhs << " threads " << threads;
      }
    }
  }
}

// q diag(d) q' with q a random orthogonal matrix and d spread evenly on a
// log scale from 1 down to 1 / condition.
std::vector<double> WithCondition(int n, double condition, unsigned seed) {
  const std::vector<double> r = Random(n, n, seed);
  const RowMatrix q = Eigen::HouseholderQR<RowMatrix>(ConstMap(r.data(), n, n)).householderQ();
  Eigen::VectorXd d(n);
  for (int i = 0; i < n; ++i) d(i) = std::pow(condition, -static_cast<double>(i) / (n - 1));
  RowMatrix a = q * d.asDiagonal() * q.transpose();
  a = (0.5 * (a + a.transpose())).eval();
  return std::vector<double>(a.data(), a.data() + a.size());
}

// s p s for a well-conditioned p and s diagonal, spread evenly on a log
// scale from 1 down to `smallest`: its factor is p's scaled, with every
// pivot positive, but its condition is near 1 / smallest^2.
std::vector<double> Scaled(int n, double smallest, unsigned seed) {
  std::vector<double> a = PositiveDefinite(n, seed);
  Eigen::VectorXd s(n);
  for (int i = 0; i < n; ++i) s(i) = std::pow(smallest, static_cast<double>(i) / (n - 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i) * n + j] *= s(i) * s(j);
  }
  return a;
}

// The condition test decides as the full estimate of the table's own factor
// does: well-conditioned and moderately ill-conditioned matrices pass (most
// of these through the estimate, past the cheap bound), nearly singular
// ones are refused, by a pivot or (the badly scaled one, whose pivots are
// all positive) by the estimate, and so are indefinite ones; on one thread
// and on several.
TEST_P(KernelTable, ParallelCholeskyRefusesWhatTheTableFactorRefuses) {
  const int n = 200;
  struct Case {
    const char *label;
    std::vector<double> a;
    bool passes;
  };
  std::vector<double> indefinite = PositiveDefinite(n, 23);
  indefinite[static_cast<std::size_t>(150) * n + 150] = -1;  // in the second block
  std::vector<double> semidefinite(static_cast<std::size_t>(n) * n, 1.0);
  std::vector<Case> cases = {
      {"condition 1e3", WithCondition(n, 1e3, 24), true},
      {"condition 1e10", WithCondition(n, 1e10, 25), true},
      {"condition 1e13", WithCondition(n, 1e13, 26), true},
      {"condition 1e17", WithCondition(n, 1e17, 27), false},
      {"condition 1e20", WithCondition(n, 1e20, 28), false},
      {"scaled to 1e-6", Scaled(n, 1e-6, 32), true},
      {"scaled to 1e-9", Scaled(n, 1e-9, 33), false},
      {"indefinite", indefinite, false},
      {"semidefinite", semidefinite, false},
  };
  const std::vector<double> y = Random(n, 2, 29);
  std::vector<double> out(static_cast<std::size_t>(n) * n);
  for (const Case &c : cases) {
    EXPECT_EQ(k().cholesky(n, c.a.data(), out.data()), c.passes) << k().name << " " << c.label;
    const PdStatus want = c.passes ? PdStatus::kDone : PdStatus::kNotPositiveDefinite;
    for (const int threads : {1, 3}) {
      EXPECT_EQ(mtengrt::kernels::ParallelCholesky(k(), threads, n, c.a.data(), out.data()), want)
          << k().name << " " << c.label << " threads " << threads;
      EXPECT_EQ(
          mtengrt::kernels::ParallelPdSolve(k(), threads, n, 2, c.a.data(), y.data(), out.data()),
          want)
          << k().name << " " << c.label << " threads " << threads;
      EXPECT_EQ(mtengrt::kernels::ParallelPdInverse(k(), threads, n, c.a.data(), out.data()), want)
          << k().name << " " << c.label << " threads " << threads;
    }
  }
}

// A missing or infinite element anywhere, also below the diagonal where the
// factor never reads, is reported as such, not as an indefinite matrix.
TEST_P(KernelTable, ParallelCholeskyReportsElementsThatAreNotFinite) {
  const int n = 150;
  const std::vector<double> y = Random(n, 1, 31);
  std::vector<double> out(static_cast<std::size_t>(n) * n);
  struct Spot {
    int row, column;
    double value;
  };
  for (const Spot &spot : {Spot{140, 3, NAN}, Spot{0, 149, INFINITY}, Spot{77, 77, -INFINITY}}) {
    std::vector<double> a = PositiveDefinite(n, 30);
    a[static_cast<std::size_t>(spot.row) * n + spot.column] = spot.value;
    EXPECT_EQ(mtengrt::kernels::ParallelCholesky(k(), 2, n, a.data(), out.data()),
              PdStatus::kNotFinite)
        << spot.row << "," << spot.column;
    EXPECT_EQ(mtengrt::kernels::ParallelPdSolve(k(), 2, n, 1, a.data(), y.data(), out.data()),
              PdStatus::kNotFinite)
        << spot.row << "," << spot.column;
  }
}

// Singular: a repeated row, all zeros, a pivot lost to rounding. Not
// positive definite: indefinite, semidefinite, negative.
TEST_P(KernelTable, SingularAndIndefiniteMatricesAreRefused) {
  const int n = 90;
  std::vector<double> repeated = Invertible(n, 8);
  for (int j = 0; j < n; ++j) repeated[static_cast<std::size_t>(n - 1) * n + j] = repeated[j];
  std::vector<double> rounded(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) rounded[static_cast<std::size_t>(i) * n + i] = 1.0;
  rounded[1] = 1.0;
  rounded[static_cast<std::size_t>(n)] = 1.0;
  rounded[static_cast<std::size_t>(n) + 1] = 1.0 + 1e-17 * 4;  // rounds to 1: rows equal
  const std::vector<std::vector<double>> singular = {
      repeated, std::vector<double>(static_cast<std::size_t>(n) * n, 0.0), rounded};
  std::vector<double> out(static_cast<std::size_t>(n) * n);
  const std::vector<double> y = Random(n, 1, 9);
  for (std::size_t c = 0; c < singular.size(); ++c) {
    EXPECT_FALSE(k().lu_inverse(n, singular[c].data(), out.data())) << k().name << " case " << c;
    EXPECT_FALSE(k().lu_solve(n, 1, singular[c].data(), y.data(), out.data()))
        << k().name << " case " << c;
    EXPECT_FALSE(mtengrt::kernels::ParallelInverse(k(), 4, n, singular[c].data(), out.data()))
        << k().name << " case " << c;
  }

  std::vector<double> indefinite = PositiveDefinite(n, 10);
  indefinite[static_cast<std::size_t>(n / 2) * n + n / 2] = -1;
  std::vector<double> semidefinite(static_cast<std::size_t>(n) * n, 1.0);  // ones: rank 1
  std::vector<double> negative(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) negative[static_cast<std::size_t>(i) * n + i] = -1;
  for (const auto *a : {&indefinite, &semidefinite, &negative}) {
    EXPECT_FALSE(k().cholesky(n, a->data(), out.data())) << k().name;
    EXPECT_FALSE(k().pd_solve(n, 1, a->data(), y.data(), out.data())) << k().name;
  }
}

// ---- Least squares ----

struct QrShape {
  int rows, cols, rhs;
};

// One block; fewer rows than columns; several blocks whose stacked factors
// fit one block; and so many blocks that the stacked factors are split
// again.
const QrShape kQrShapes[] = {{40, 7, 1}, {3, 5, 1}, {3000, 30, 2}, {200000, 3, 0}};

// The triangular factor of [x S | y] from the row blocks on 1, 2, 3 and 8
// threads against Eigen's Householder QR of the whole matrix at once: the
// same up to the sign of each row (within 1e-13 of the largest element, the
// matrix being well conditioned), exact zeros below the diagonal, and the
// same bits for every thread count.
TEST_P(KernelTable, QrFactorOfRowBlocksMatchesTheWholeMatrix) {
  for (const QrShape &s : kQrShapes) {
    const int width = s.cols + s.rhs;
    const std::vector<double> x = Random(s.rows, s.cols, 21), y = Random(s.rows, s.rhs, 22);
    std::vector<double> scales(static_cast<std::size_t>(s.cols));
    for (int j = 0; j < s.cols; ++j) scales[j] = std::ldexp(1.0, j % 5 - 2);
    RowMatrix whole(s.rows, width);
    for (int i = 0; i < s.rows; ++i) {
      for (int j = 0; j < s.cols; ++j)
        whole(i, j) = x[static_cast<std::size_t>(i) * s.cols + j] * scales[j];
      for (int j = 0; j < s.rhs; ++j)
        whole(i, s.cols + j) = y[static_cast<std::size_t>(i) * s.rhs + j];
    }
    const Eigen::HouseholderQR<RowMatrix> qr(whole);
    RowMatrix want = RowMatrix::Zero(width, width);
    const int filled = std::min(s.rows, width);
    want.topRows(filled) = qr.matrixQR().topRows(filled).triangularView<Eigen::Upper>();
    std::vector<double> first;
    for (const int threads : {1, 2, 3, 8}) {
      const std::string label = std::string(k().name) + " " + std::to_string(s.rows) + "x" +
                                std::to_string(width) + " threads " + std::to_string(threads);
      std::vector<double> r(static_cast<std::size_t>(width) * width, NAN);
      mtengrt::kernels::ParallelQrUpper(k(), threads, s.rows, s.cols, x.data(), s.cols,
                                        scales.data(), s.rhs, y.data(), s.rhs, r.data());
      RowMatrix got = ConstMap(r.data(), width, width);
      for (int i = 0; i < width; ++i) {
        for (int j = 0; j < i; ++j) ASSERT_EQ(got(i, j), 0.0) << label << " at " << i << "," << j;
        if ((got(i, i) < 0) != (want(i, i) < 0)) got.row(i) *= -1;
      }
      EXPECT_LT(RelativeError(std::vector<double>(got.data(), got.data() + got.size()), want),
                1e-13)
          << label;
      if (first.empty()) first = r;
      EXPECT_EQ(r, first) << label << ": another thread count gave other bits";
    }
  }
}

// x'(y - x b) where the residual is a small remainder of a large y: x of
// small whole numbers, b of 53 significant bits, so each x b carries up to
// 60 bits and y = x b rounded to double plus a little noise. The exact
// residual and correlation are integers (in units of 2^-53) computed here;
// a double residual would have no correct digit.
TEST_P(KernelTable, ResidualCorrelationIsExactWhereDoublesCancel) {
  const int rows = 2500, cols = 6, rhs = 2;
  std::mt19937_64 generator(31);
  std::vector<double> x(static_cast<std::size_t>(rows) * cols),
      b(static_cast<std::size_t>(rhs) * cols), y(static_cast<std::size_t>(rows) * rhs);
  std::vector<long long> whole_x(x.size()), whole_b(b.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    whole_x[i] = static_cast<long long>(generator() % 127) - 63;
    x[i] = static_cast<double>(whole_x[i]);
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    whole_b[i] = static_cast<long long>((generator() >> 11) | (1ULL << 52));  // 53 bits
    if (i % 2) whole_b[i] = -whole_b[i];
    b[i] = std::ldexp(static_cast<double>(whole_b[i]), -53);
  }
  std::vector<long long> residual(y.size());
  for (int i = 0; i < rows; ++i) {
    for (int k = 0; k < rhs; ++k) {
      long long fit = 0;  // |fit| < 6 * 63 * 2^53 < 2^62
      for (int j = 0; j < cols; ++j)
        fit += whole_x[static_cast<std::size_t>(i) * cols + j] *
               whole_b[static_cast<std::size_t>(k) * cols + j];
      const double rounded =
          static_cast<double>(fit + static_cast<long long>(generator() % 2001) - 1000);
      y[static_cast<std::size_t>(i) * rhs + k] = std::ldexp(rounded, -53);
      residual[static_cast<std::size_t>(i) * rhs + k] = static_cast<long long>(rounded) - fit;
    }
  }
  std::vector<double> want(b.size());
  for (int k = 0; k < rhs; ++k) {
    for (int j = 0; j < cols; ++j) {
      long long sum = 0;
      for (int i = 0; i < rows; ++i)
        sum += whole_x[static_cast<std::size_t>(i) * cols + j] *
               residual[static_cast<std::size_t>(i) * rhs + k];
      want[static_cast<std::size_t>(k) * cols + j] = std::ldexp(static_cast<double>(sum), -53);
    }
  }
  for (const int threads : {1, 3, 8}) {
    std::vector<double> g(b.size(), NAN);
    mtengrt::kernels::ParallelResidualCorrelation(k(), threads, rows, cols, rhs, x.data(), cols,
                                                  y.data(), rhs, b.data(), g.data());
    for (std::size_t i = 0; i < g.size(); ++i)
      EXPECT_NEAR(g[i], want[i], 4 * kEps * std::fabs(want[i]))
          << k().name << " threads " << threads << " element " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, KernelTable, ::testing::ValuesIn(AvailableTables()),
                         [](const ::testing::TestParamInfo<const DenseKernels *> &info) {
                           return std::string(info.param->name);
                         });

// The engine's operators above the size where the kernels take over, on
// the table chosen for the processor and on the baseline forced, against
// references computed here; and their errors.
class EngineKernels : public ProgramTest {
 protected:
  void TearDown() override {
    mtengrt::kernels::ForceBaselineKernels(false);
    ProgramTest::TearDown();
  }
  void Put(const char *name, int rows, int cols, const std::vector<double> &values) {
    ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, GAUSS_Matrix(rows, cols, values.data()), name), 0);
  }
};

TEST_F(EngineKernels, OperatorsMatchTheReferenceOnEveryTable) {
  const int n = 96;
  const std::vector<double> a = Random(n, n, 11), x = Invertible(n, 12),
                            s = PositiveDefinite(n, 13), y = Random(n, 2, 14);
  Put("a", n, n, a);
  Put("x", n, n, x);
  Put("s", n, n, s);
  Put("y", n, 2, y);
  const ConstMap A(a.data(), n, n), X(x.data(), n, n), S(s.data(), n, n), Y(y.data(), n, 2);
  struct Case {
    const char *name;
    RowMatrix want;
  };
  const Eigen::LLT<RowMatrix> llt(S);
  const std::vector<Case> cases = {
      {"p", A * X},
      {"i", Eigen::PartialPivLU<RowMatrix>(X).inverse()},
      {"d", Eigen::PartialPivLU<RowMatrix>(X).solve(Y)},
      {"c", llt.matrixU().toDenseMatrix()},
      {"q", llt.solve(Y)},
  };
  for (const bool baseline : {false, true}) {
    mtengrt::kernels::ForceBaselineKernels(baseline);
    EXPECT_EQ(baseline || !mtengrt::kernels::Avx2Kernels(),
              &mtengrt::kernels::Kernels() == &mtengrt::kernels::BaselineKernels());
    Output("p = a*x; i = inv(x); d = y / x; c = chol(s); q = solpd(y, s);");
    for (const Case &c : cases) {
      EXPECT_LT(RelativeError(Values(c.name, static_cast<int>(c.want.rows()),
                                     static_cast<int>(c.want.cols())),
                              c.want),
                1e-12)
          << c.name << (baseline ? " baseline" : " chosen");
    }
  }
}

// Above the factor's block size, on three kernel threads: the engine's
// results are the blocked factor's, with the same reference as above.
TEST_F(EngineKernels, CholeskyAndSolveOfSeveralBlocksMatchTheReference) {
  const int n = 300;
  const std::vector<double> s = PositiveDefinite(n, 41), y = Random(n, 5, 42);
  Put("s", n, n, s);
  Put("y", n, 5, y);
  const Eigen::LLT<RowMatrix> llt(ConstMap(s.data(), n, n));
  mtengrt::kernels::LimitKernelThreads(3);
  Output("c = chol(s); q = solpd(y, s); i = invpd(s);");
  mtengrt::kernels::LimitKernelThreads(0);
  EXPECT_LT(RelativeError(Values("c", n, n), llt.matrixU().toDenseMatrix()), 1e-12);
  EXPECT_LT(RelativeError(Values("q", n, 5), llt.solve(ConstMap(y.data(), n, 5))), 1e-12);
  EXPECT_LT(RelativeError(Values("i", n, n), llt.solve(RowMatrix::Identity(n, n))), 1e-12);
}

TEST_F(EngineKernels, SingularAndIndefiniteMatricesGiveTheirErrors) {
  const int n = 96;
  std::vector<double> x = Invertible(n, 15);
  for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(n - 1) * n + j] = x[j];
  Put("x", n, n, x);
  Put("y", n, 1, Random(n, 1, 16));
  Put("m", n, n, std::vector<double>(static_cast<std::size_t>(n) * n, 1.0));
  // Missing below the diagonal, which the factor never reads.
  std::vector<double> missing = PositiveDefinite(200, 17);
  missing[static_cast<std::size_t>(150) * 200 + 3] = NAN;
  Put("w", 200, 200, missing);
  struct Case {
    const char *program;
    int error;
  };
  for (const Case &c :
       {Case{"z = inv(x);", mtengrt::kSingularMatrix}, Case{"z = y / x;", mtengrt::kSingularMatrix},
        Case{"z = chol(m);", mtengrt::kNotPositiveDefinite},
        Case{"z = solpd(y, m);", mtengrt::kNotPositiveDefinite},
        Case{"z = chol(m[., 1:95]);", mtengrt::kNonconformable},
        Case{"z = chol(w);", mtengrt::kBadArgument}, Case{"z = invpd(w);", mtengrt::kBadArgument},
        Case{"z = invpd(m);", mtengrt::kNotPositiveDefinite},
        Case{"z = solpd(w[., 1], w);", mtengrt::kBadArgument}}) {
    const RunResult r = Run(c.program);
    EXPECT_EQ(r.error, c.error) << c.program << " " << r.errorText;
  }
}

// ---- The kernel threads ----

struct Counts {
  std::vector<std::atomic<int>> hits;
  explicit Counts(int n) : hits(static_cast<std::size_t>(n)) {}
};

void Hit(void *context, int index) {
  static_cast<Counts *>(context)->hits[static_cast<std::size_t>(index)].fetch_add(1);
}

TEST(KernelPool, EveryIndexRunsOnceWhateverTheThreads) {
  for (const int count : {0, 1, 2, 7, 64, 1000}) {
    for (const int threads : {1, 2, 4, 16}) {
      Counts counts(count);
      mtengrt::kernels::ParallelFor(count, threads, Hit, &counts);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(counts.hits[static_cast<std::size_t>(i)].load(), 1)
            << count << " tasks, " << threads << " threads, index " << i;
    }
  }
}

// Index 0 takes a few milliseconds: the loop's owner (or whoever takes the
// others) outlasts its short wait for the helpers and sleeps.
struct SlowFirst {
  Counts counts;
  std::chrono::milliseconds first;
};

void HitSlowFirst(void *context, int index) {
  SlowFirst &p = *static_cast<SlowFirst *>(context);
  if (index == 0) std::this_thread::sleep_for(p.first);
  Hit(&p.counts, index);
}

// Loops one after another, with fewer and more helpers in turn, back to
// back, after a pause (the kernel threads long asleep), or with the owner
// waiting for a slow task: a wake that is lost hangs here, a worker that
// takes a loop it is not part of (or the last one again) runs an index
// twice.
TEST(KernelPool, LoopsCompleteBackToBackOrAfterAPause) {
  struct Case {
    const char *name;
    std::chrono::milliseconds pause, slow_task;
  };
  using std::chrono::milliseconds;
  for (const Case &c : {Case{"back to back", milliseconds(0), milliseconds(0)},
                        Case{"threads asleep", milliseconds(3), milliseconds(0)},
                        Case{"owner asleep", milliseconds(0), milliseconds(3)},
                        Case{"both", milliseconds(3), milliseconds(3)}}) {
    for (int round = 0; round < 12; ++round) {
      const int threads = round % 3 == 1 ? 3 : 8;
      const int count = round % 2 == 0 ? threads : 50;
      SlowFirst p{Counts(count), c.slow_task};
      mtengrt::kernels::ParallelFor(count, threads, HitSlowFirst, &p);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(p.counts.hits[static_cast<std::size_t>(i)].load(), 1)
            << c.name << ", round " << round << ", index " << i;
      std::this_thread::sleep_for(c.pause);
    }
  }
}

void ThrowAtThree(void *context, int index) {
  static_cast<std::atomic<int> *>(context)->fetch_add(1);
  if (index == 3) throw std::runtime_error("task 3");
}

// A task's exception reaches the caller after every other task ran; the
// threads then serve the next loop, also after they were stopped.
TEST(KernelPool, ExceptionsReachTheCallerAndStoppedThreadsStartAgain) {
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> ran{0};
    EXPECT_THROW(mtengrt::kernels::ParallelFor(40, 4, ThrowAtThree, &ran), std::runtime_error);
    EXPECT_EQ(ran.load(), 40);
    mtengrt::kernels::StopKernelThreads();
    Counts counts(9);
    mtengrt::kernels::ParallelFor(9, 3, Hit, &counts);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(counts.hits[static_cast<std::size_t>(i)].load(), 1);
  }
}

// While two runs execute in the engine, neither spreads its kernels; and
// loops started from several threads at once all complete (only one owns
// the kernel threads, the others compute alone).
TEST(KernelPool, ConcurrentRunsComputeOnTheirOwnThreads) {
  mtengrt::kernels::LimitKernelThreads(4);
  {
    const mtengrt::kernels::RunScope first;
    EXPECT_LE(mtengrt::kernels::KernelThreads(), 4);
    const mtengrt::kernels::RunScope second;
    EXPECT_EQ(mtengrt::kernels::KernelThreads(), 1);
  }
  std::vector<std::thread> callers;
  std::vector<Counts> counts;
  for (int t = 0; t < 4; ++t) counts.emplace_back(500);
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&counts, t] {
      for (int round = 0; round < 20; ++round) {
        Counts once(25);
        mtengrt::kernels::ParallelFor(25, 4, Hit, &once);
        for (int i = 0; i < 25; ++i)
          counts[static_cast<std::size_t>(t)].hits[static_cast<std::size_t>(round * 25 + i)].store(
              once.hits[static_cast<std::size_t>(i)].load());
      }
    });
  }
  for (std::thread &caller : callers) caller.join();
  mtengrt::kernels::LimitKernelThreads(0);
  for (const Counts &c : counts) {
    for (const auto &hit : c.hits) ASSERT_EQ(hit.load(), 1);
  }
}

#if !defined(_WIN32)
// A child of fork has none of its parent's kernel threads; its loops must
// still complete, not wait for threads that are not there.
TEST(KernelPool, AForkedChildCompletesItsLoops) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer ends a child of a threaded process that starts threads";
#endif
  Counts warm(64);
  mtengrt::kernels::ParallelFor(64, 4, Hit, &warm);  // the parent's threads exist now
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(30);  // a loop waiting for the parent's threads ends the child here
    Counts counts(64);
    mtengrt::kernels::ParallelFor(64, 4, Hit, &counts);
    for (const auto &hit : counts.hits) {
      if (hit.load() != 1) _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace enginetest
