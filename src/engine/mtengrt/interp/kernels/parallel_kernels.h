// The dense kernels spread over the engine's kernel threads: each thread
// runs the single-threaded kernel of the chosen table on its own part.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_KERNELS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_KERNELS_H

#include "dense_kernels.h"

namespace mtengrt {
namespace kernels {

// c (m x n) = a (m x k) * b (k x n), row-major, in panels of rows of a and
// c on up to `threads` threads.
void ParallelProduct(const DenseKernels &kernels, int threads, int m, int k, int n, const double *a,
                     const double *b, double *c);

// out (n x n) = x^-1: the LU factors, then the columns of the identity
// solved in blocks on up to `threads` threads. False if x is singular.
bool ParallelInverse(const DenseKernels &kernels, int threads, int n, const double *x, double *out);

}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PARALLEL_KERNELS_H
