// A blocked matrix product for AVX2 with FMA on processors that give a
// program eight vector registers (x86 in 32-bit mode). Eigen's kernel keeps
// a 12 x 4 block of the result in twelve registers, which in 32-bit mode
// spill to the stack on every multiply-add; this one keeps 6 x 4 in six, so
// that the block, one row of b and one element of a fit in eight. Compiled
// with the AVX2 table only (packed_product.cpp), and called by it where the
// registers are eight; the 64-bit builds keep Eigen's kernel.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PACKED_PRODUCT_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PACKED_PRODUCT_H

namespace mtengrt {
namespace kernels {
namespace avx2 {

// c (m x n) += alpha a (m x k) * b (k x n). Element (i, p) of a is
// a[i * a_row_step + p * a_depth_step]: a row-major matrix with rows lda
// apart has steps (lda, 1), the transpose of one (1, lda). b and c are
// row-major, their rows ldb and ldc apart; c may share a matrix with b on
// other rows. The caller must have checked that the processor runs AVX2
// with FMA. Throws EngineError(kOutOfMemory) when the packing space cannot
// be had.
void PackedProductAdd(int m, int k, int n, double alpha, const double *a, int a_row_step,
                      int a_depth_step, const double *b, int ldb, double *c, int ldc);

}  // namespace avx2
}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PACKED_PRODUCT_H
