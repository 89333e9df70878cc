// The distribution functions: standard normal and its complement, and the
// upper tails of Student's t, chi-square and F, element-wise with the
// operators' expansion of shapes. Boost.Math computes them; its complements
// keep their relative accuracy far into the tails.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_DISTRIBUTIONS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_DISTRIBUTIONS_H

#include "ops.h"

namespace mtengrt {
namespace interp {

Val NormalCdf(const Val &x, bool complement);
// Upper tails: P(T > t) with df degrees of freedom; P(X > x); P(F > f).
Val StudentUpperTail(const Val &t, const Val &df);
Val ChiSquareUpperTail(const Val &x, const Val &df);
Val FUpperTail(const Val &f, const Val &df1, const Val &df2);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_DISTRIBUTIONS_H
