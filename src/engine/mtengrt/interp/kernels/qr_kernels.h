// The QR kernels of the table, defined in qr_kernels.cpp, which is compiled
// once per instruction set like dense_kernels.cpp: MTENGRT_KERNEL_ISA names
// the namespace and must be defined before this header is included.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_QR_KERNELS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_QR_KERNELS_H

namespace mtengrt {
namespace kernels {
namespace MTENGRT_KERNEL_ISA {

// DenseKernels::qr_upper and residual_correlation.
void QrUpper(int rows, int cols, const double *x, int ldx, const double *scales, int rhs,
             const double *y, int ldy, double *r);
void ResidualCorrelation(int rows, int cols, int rhs, const double *x, int ldx, const double *y,
                         int ldy, const double *b, double *g_hi, double *g_lo);

}  // namespace MTENGRT_KERNEL_ISA
}  // namespace kernels
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_KERNELS_QR_KERNELS_H
