// The Cholesky factor and the positive definite solve of large matrices on
// the engine's kernel threads: one pass that checks and copies the matrix,
// a blocked factor whose panel solves and trailing updates run in blocks on
// the threads (the same blocks whatever the thread count, so the result
// does not depend on it), and a condition test that needs two triangular
// solves where the full estimate needs about ten.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_CHOLESKY_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_CHOLESKY_H

#include "dense_kernels.h"

namespace mtengrt {
namespace kernels {

enum class PdStatus {
  kDone,
  kNotFinite,            // a missing or infinite element anywhere in a
  kNotPositiveDefinite,  // a pivot that is not positive, or no correct digit
};

// u (n x n) upper triangular, zeros below, with u'u = a (a symmetric; its
// upper triangle is read, every element is checked finite). Refused by the
// rules of the table's own cholesky: a pivot that is not positive, or a
// reciprocal condition estimate (the 1-norm estimate of the factor's solve)
// of at most the machine epsilon. The estimate runs only when a cheap upper
// bound of the inverse's norm cannot show the condition to be far from
// that limit; since the estimate never exceeds the true norm, both decide
// alike.
PdStatus ParallelCholesky(const DenseKernels &kernels, int threads, int n, const double *a,
                          double *u);

// out (n x nrhs) with a out = b by the factor above (the same checks); the
// right-hand sides are solved in column blocks on the threads, beside the
// condition test.
PdStatus ParallelPdSolve(const DenseKernels &kernels, int threads, int n, int nrhs, const double *a,
                         const double *b, double *out);

// out (n x n) = a^-1 by the factor above (the same checks), the columns of
// the identity solved as solpd solves its right-hand sides.
PdStatus ParallelPdInverse(const DenseKernels &kernels, int threads, int n, const double *a,
                           double *out);

}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_CHOLESKY_H
