#include "summation.h"

// The sums here, the element-wise operators and the small factorisations
// give the same bits on every build only with SSE2 doubles: x87 code keeps
// 80-bit intermediates (the i686 toolchain file sets -mfpmath=sse).
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit x86 builds of the engine need -msse2 -mfpmath=sse"
#endif

namespace mtengrt {
namespace interp {

double AccurateSum(const double *x, std::size_t n, std::size_t stride) noexcept {
  CompensatedSum sum;
  for (std::size_t i = 0; i < n; ++i) sum.Add(x[i * stride]);
  return sum.Value();
}

double AccurateMean(const double *x, std::size_t n, std::size_t stride) noexcept {
  return AccurateSum(x, n, stride) / static_cast<double>(n);
}

double CentredCrossProduct(const double *x, double mx, const double *y, double my, std::size_t n,
                           std::size_t stride) noexcept {
  CompensatedSum sum;
  for (std::size_t i = 0; i < n; ++i) sum.Add((x[i * stride] - mx) * (y[i * stride] - my));
  return sum.Value();
}

}  // namespace interp
}  // namespace mtengrt
