// Linear algebra on matrix views, with Eigen working on the row-major
// doubles in place: products, solutions, inverses and factorisations.
// Singular and not positive definite matrices are errors (kSingularMatrix,
// kNotPositiveDefinite), never results.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_LINALG_H
#define VANTREL_ENGINE_MTENGRT_INTERP_LINALG_H

#include "ops.h"

namespace mtengrt {
namespace interp {

Val MatMul(const MatView &a, const MatView &b);
// y / x: x b = y, exactly for a square x (LU with partial pivoting), in the
// least-squares sense for a tall one (least_squares.h).
Val Solve(const MatView &y, const MatView &x);
Val Inverse(const MatView &x);
Val InversePd(const MatView &x);
double Determinant(const MatView &x);
Val Cholesky(const MatView &x);
// a x = b for a symmetric positive definite a.
Val SolvePd(const MatView &b, const MatView &a);
// Least squares of y on the columns of x.
Val LeastSquares(const MatView &y, const MatView &x);
Val Transpose(const MatView &x);
// Eigenvalues (ascending) of a symmetric x; singular values (descending);
// the numerical rank (least_squares.h).
Val SymmetricEigenvalues(const MatView &x);
// The eigenvalues (ascending column) and eigenvectors (as columns, in the
// same order, each with its largest component positive) of a symmetric x.
void SymmetricEigenpairs(const MatView &x, Val &values, Val &vectors);
Val SingularValues(const MatView &x);
int Rank(const MatView &x);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_LINALG_H
