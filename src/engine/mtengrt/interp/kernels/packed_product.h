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

// c (m x n) += a (m x k) * b (k x n), all row-major, their rows lda, ldb
// and ldc apart. The caller must have checked that the processor runs AVX2
// with FMA. Throws EngineError(kOutOfMemory) when the packing space cannot
// be had.
void PackedProductAdd(int m, int k, int n, const double *a, int lda, const double *b, int ldb,
                      double *c, int ldc);

}  // namespace avx2
}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_PACKED_PRODUCT_H
