// Least squares of the columns of y on the columns of a tall x, accurate on
// ill-conditioned data, and the numerical rank that decides when columns are
// dependent.
//
// The columns of x are scaled by powers of two (exact) to a largest element
// in [0.5, 1). A problem of modest size is then factorised in long double
// (column-pivoted Householder QR) and refined twice on the augmented system
// with long double residuals: the result is the least-squares solution of
// the doubles given, correct to about 1e-19 times the scaled condition
// number. Larger problems take a double QR on the dense kernels (in row
// blocks on the kernel threads) and one corrected semi-normal step with long
// double residuals; when the rank or the scaled condition estimate of that
// factor shows that this could lose digits, they also go the long double way.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_LEAST_SQUARES_H
#define VANTREL_ENGINE_MTENGRT_INTERP_LEAST_SQUARES_H

#include "ops.h"

namespace mtengrt {
namespace interp {

// Columns whose scaled QR pivot falls below this fraction of the largest are
// dependent: at double precision the data cannot tell them apart from
// exactly dependent ones.
constexpr double kRankTolerance = 1e-13;

// b with x b = y in the least-squares sense (x.rows >= x.cols > 0, finite
// values, as many rows in y). Dependent columns: kSingularMatrix naming `what`.
Val AccurateLeastSquares(const MatView &y, const MatView &x, const char *what);
// The number of independent columns of x (finite values), by the same rule.
int NumericalRank(const MatView &x);

// Test hook: while set, problems of every size take the double QR first
// (and the long double way only where its rank or condition sends them).
void ForceDoubleQr(bool force);
// Test hook: whether the latest solve (any thread) kept the double QR's
// result rather than going the long double way.
bool LatestSolveKeptDoubleQr();

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_LEAST_SQUARES_H
