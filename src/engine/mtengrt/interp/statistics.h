// Built-in functions on the rows and columns of data: covariance and
// correlation, row selection, order statistics, row and cumulative sums.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_STATISTICS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_STATISTICS_H

#include "ops.h"

namespace mtengrt {
namespace interp {

// Covariance (divisor n - 1) or correlation matrix of the columns.
Val Covariance(const Val &x, bool correlation);
// The rows of x where the 0/1 column e is 1 (keep) or 0; none: a missing scalar.
Val SelectRows(const Val &x, const Val &e, bool keep);
// The rows without missing values; none: a missing scalar.
Val PackRows(const Val &x);
Val ReverseRows(const Val &x);
// The sorted distinct values of a vector, as a column (one missing value first
// if there are any).
Val Unique(const Val &x);
Val CumulativeProducts(const Val &x);
Val RowSums(const Val &x);
Val TrimRows(const Val &x, const Val &top, const Val &bottom);
// Per column: the median, or the quantiles at the probabilities of column p
// (linear interpolation between the order statistics at (n - 1) p).
Val Median(const Val &x);
Val Quantiles(const Val &x, const Val &p);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_STATISTICS_H
