// Least squares on the kernel threads: the triangular factor of a tall
// matrix from row blocks that stay in cache (each block's factor on its
// own, then the stacked factors factorised again: a = Q r is the same r
// whichever rows an orthogonal step combines first), and the residual
// correlation of row blocks added up. The blocks depend on the shape
// alone, so every thread count gives the same bits.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_QR_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_QR_H

#include "dense_kernels.h"

namespace mtengrt {
namespace kernels {

// The rows of one block for a matrix of `cols` columns: about a quarter of
// a megabyte of doubles (a core's second-level cache), and at least four
// times `cols`, so that the stacked factors are fewer rows than the blocks.
int QrBlockRows(int cols);

// DenseKernels::qr_upper of [x S | y] on up to `threads` threads.
void ParallelQrUpper(const DenseKernels &kernels, int threads, int rows, int cols, const double *x,
                     int ldx, const double *scales, int rhs, const double *y, int ldy, double *r);

// g (rhs x cols) = x'(y - x b) in double-double (DenseKernels::
// residual_correlation) on up to `threads` threads, rounded to doubles.
void ParallelResidualCorrelation(const DenseKernels &kernels, int threads, int rows, int cols,
                                 int rhs, const double *x, int ldx, const double *y, int ldy,
                                 const double *b, double *g);

}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_QR_H
