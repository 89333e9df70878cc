// Accurate sums for the column and row functions: a compensated running sum
// (Neumaier's variant of Kahan summation), so that data with a large common
// offset, or long sequences whose partial sums pass 2^53, keep their digits.
// Plain double arithmetic in a fixed order: the same bits on every build.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_SUMMATION_H
#define VANTREL_ENGINE_MTENGRT_INTERP_SUMMATION_H

#include <cmath>
#include <cstddef>

namespace mtengrt {
namespace interp {

class CompensatedSum {
 public:
  void Add(double x) noexcept {
    const double t = sum_ + x;
    // The low part lost by the addition, from whichever operand is larger.
    if (std::fabs(sum_) >= std::fabs(x)) {
      error_ += (sum_ - t) + x;
    } else {
      error_ += (x - t) + sum_;
    }
    sum_ = t;
  }
  // An infinite sum stays infinite (its error term is then NaN).
  double Value() const noexcept { return std::isfinite(sum_) ? sum_ + error_ : sum_; }

 private:
  double sum_ = 0;
  double error_ = 0;
};

// The sum of n values `stride` apart.
double AccurateSum(const double *x, std::size_t n, std::size_t stride = 1) noexcept;
// The mean of n values (n > 0): the compensated sum over n.
double AccurateMean(const double *x, std::size_t n, std::size_t stride = 1) noexcept;
// The sum of (x[i] - mx) * (y[i] - my).
double CentredCrossProduct(const double *x, double mx, const double *y, double my, std::size_t n,
                           std::size_t stride) noexcept;

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_SUMMATION_H
