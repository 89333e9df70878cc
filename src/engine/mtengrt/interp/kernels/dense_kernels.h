// Dense linear-algebra kernels on raw row-major doubles: the product and the
// large factorisations. The same source (dense_kernels.cpp) is compiled once
// per instruction set; Kernels() returns the table chosen for this processor
// once, at first use. Results agree between tables and thread counts to
// rounding (sums run in another order), not bit for bit.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_DENSE_KERNELS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_DENSE_KERNELS_H

namespace mtengrt {
namespace kernels {

// Every matrix is row-major and densely stored; outputs never overlap inputs.
// A factorisation returns false when its matrix is singular (LU) or not
// positive definite (Cholesky), including a reciprocal condition so small
// that the result would have no correct digit; the output is then undefined.
struct DenseKernels {
  const char *name;
  // c (m x n) = a (m x k) * b (k x n).
  void (*product)(int m, int k, int n, const double *a, const double *b, double *c);
  // out (n x nrhs) with x out = y, x square (LU with partial pivoting).
  bool (*lu_solve)(int n, int nrhs, const double *x, const double *y, double *out);
  bool (*lu_inverse)(int n, const double *x, double *out);
  // In place: lu (n x n) becomes L and U of P x = L U (unit L below the
  // diagonal), perm[i] the row of P x that row i of x went to.
  bool (*lu_factor)(int n, double *lu, int *perm);
  // In place: the columns of b (n x nrhs, rows ldb apart) become U^-1 L^-1 b,
  // with lu from lu_factor (b already permuted).
  void (*lu_solve_factored)(int n, const double *lu, int nrhs, double *b, int ldb);
  // u upper triangular (zeros below) with u'u = a.
  bool (*cholesky)(int n, const double *a, double *u);
  // out (n x nrhs) with a out = b, a symmetric positive definite.
  bool (*pd_solve)(int n, int nrhs, const double *a, const double *b, double *out);

  // ---- The steps of the blocked Cholesky factor (parallel_cholesky.h) ----
  // On blocks of a larger row-major matrix whose rows are `ld` apart; only
  // upper triangles are read.
  // In place: the upper triangle of a (n x n) becomes its factor; the
  // strictly lower part is left as it was. False only for a pivot that is
  // not positive (no condition test here).
  bool (*cholesky_block)(int n, double *a, int ld);
  // In place: b (n x ncols) becomes u^-T b, u (n x n) upper triangular.
  void (*upper_transposed_solve)(int n, const double *u, int ldu, int ncols, double *b, int ldb);
  // c (m x n) -= a' b, with a (k x m) and b (k x n).
  void (*subtract_transposed_product)(int m, int k, int n, const double *a, int lda,
                                      const double *b, int ldb, double *c, int ldc);
  // The upper triangle of c (n x n) -= a' a, with a (k x n); the strictly
  // lower part is left as it was.
  void (*subtract_gram_upper)(int n, int k, const double *a, int lda, double *c, int ldc);
  // In place: the columns of b (n x nrhs, rows ldb apart) become
  // (u'u)^-1 b for an upper factor u (n x n, rows n apart).
  void (*pd_solve_factored)(int n, const double *u, int nrhs, double *b, int ldb);
  // The largest element of M^-1 e (transposed: of M^-T e), e all ones and
  // M the comparison matrix of the upper triangular u (n x n, rows n apart:
  // |diagonal|, minus |off-diagonal|). Since |u^-1| <= M^-1 element by
  // element, it bounds the infinity norm (transposed: the 1-norm) of u^-1
  // from above. Infinite or NaN when the bound overflows.
  double (*comparison_inverse_bound)(int n, const double *u, bool transposed);

  // ---- Least squares ----
  // r ((cols + rhs) square, row-major) upper triangular with [x S | y] =
  // Q r, Q with orthonormal columns: x is rows x cols and y rows x rhs,
  // row-major, their rows ldx and ldy apart; S the diagonal of `scales`
  // (null: ones). Householder QR in blocks of columns, without pivoting;
  // with fewer rows than columns the rows of r past `rows` are zero.
  void (*qr_upper)(int rows, int cols, const double *x, int ldx, const double *scales, int rhs,
                   const double *y, int ldy, double *r);
  // Adds x'(y - x b) to g for x (rows x cols) and y (rows x rhs),
  // row-major, their rows ldx and ldy apart; b and g rhs x cols (one row
  // per column of y), g as the unevaluated sum g_hi + g_lo. Every product
  // is exact and every sum compensated (double-double, about 106 bits), so
  // the residual keeps its digits however much of y the fit cancels. The
  // baseline splits factors (no fused multiply-add): magnitudes below 2^995.
  void (*residual_correlation)(int rows, int cols, int rhs, const double *x, int ldx,
                               const double *y, int ldy, const double *b, double *g_hi,
                               double *g_lo);
};

// The table for this processor: AVX2 with FMA where the processor and the
// operating system (saved YMM state) support it, else the baseline.
const DenseKernels &Kernels();
const DenseKernels &BaselineKernels();
// The AVX2/FMA table if it was built and this processor runs it, else null.
const DenseKernels *Avx2Kernels();

// Test hook: while set, Kernels() returns the baseline table.
void ForceBaselineKernels(bool force);

// Each instruction set's table, defined in its own object.
namespace baseline {
const DenseKernels &Table();
}
namespace avx2 {
const DenseKernels &Table();
}

}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_DENSE_KERNELS_H
