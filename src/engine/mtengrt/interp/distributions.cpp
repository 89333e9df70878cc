/*
 * Computes normal, Student t, chi-square and F probabilities element by element over matrices.
 * Each public function turns its operands into views and gives Apply a lambda for a single cell;
 * Apply settles the common shape, handles missing values and turns Boost's exceptions into engine
 * errors.
 */
#include "distributions.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <exception>
#include <string>

#include "diagnostics.h"

namespace mtengrt {
namespace interp {
namespace {

// Arguments are checked before Boost sees them; should Boost still find one
// out of its domain, it reports by an exception that becomes the engine's
// invalid-argument error.
using Policy = boost::math::policies::policy<>;

// Takes one to three operands, the limit being the size of args. The output shape is built up by
// folding in one operand at a time.
template <typename F>
Val Apply(const MatView *operands, int count, const char *what, F f) {
  int rows = operands[0].rows, cols = operands[0].cols;
  for (int i = 1; i < count; ++i) {
    MatView shape;
    shape.rows = rows;
    shape.cols = cols;
    ExpandedShape(shape, operands[i], what, rows, cols);
  }
  NewMatrix out(rows, cols);
  double args[3];
  try {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        bool missing = false;
        for (int i = 0; i < count; ++i) {
          args[i] = ExpandedAt(operands[i], r, c);
          missing = missing || std::isnan(args[i]);
        }
        // A NaN in any argument makes the cell missing without calling f, so a missing x beside a
        // df of -1 gives a missing value, not an error.
        out.data()[static_cast<std::size_t>(r) * cols + c] = missing ? Missing() : f(args);
      }
    }
  } catch (const ProgramError &) {
    // Errors from RequireDegrees already carry their number and text, so they pass unchanged.
    throw;
  } catch (const std::exception &e) {
    ThrowWhat(kBadArgument, std::string(what) + ": " + e.what());
  }
  return out.Finish();
}

void RequireDegrees(double df, const char *what) {
  // Written as a negation so that NaN fails as well.
  if (!(df > 0)) ThrowWhat(kBadArgument, std::string(what) + " needs degrees of freedom above 0");
}

}  // namespace

Val NormalCdf(const Val &x, bool complement) {
  const char *what = complement ? "cdfnc" : "cdfn";
  const MatView m[] = {Matrix(x, what)};
  const boost::math::normal_distribution<double, Policy> normal;
  return Apply(m, 1, what, [&](const double *a) {
    // The complement is computed directly because 1 - cdf loses small tails: at 10 the cdf rounds
    // to 1 and the difference to 0, while the true tail is about 7.6e-24.
    return complement ? boost::math::cdf(boost::math::complement(normal, a[0]))
                      : boost::math::cdf(normal, a[0]);
  });
}

Val StudentUpperTail(const Val &t, const Val &df) {
  const MatView m[] = {Matrix(t, "cdftc"), Matrix(df, "cdftc")};
  return Apply(m, 2, "cdftc", [](const double *a) {
    RequireDegrees(a[1], "cdftc");
    const boost::math::students_t_distribution<double, Policy> student(a[1]);
    return boost::math::cdf(boost::math::complement(student, a[0]));
  });
}

Val ChiSquareUpperTail(const Val &x, const Val &df) {
  const MatView m[] = {Matrix(x, "cdfchic"), Matrix(df, "cdfchic")};
  return Apply(m, 2, "cdfchic", [](const double *a) {
    RequireDegrees(a[1], "cdfchic");
    // The whole distribution lies above 0, so the tail is 1 there. The degrees are checked first,
    // so a bad df is an error even when x alone would settle the result.
    if (a[0] <= 0) return 1.0;
    if (std::isinf(a[0])) return 0.0;
    const boost::math::chi_squared_distribution<double, Policy> chi(a[1]);
    return boost::math::cdf(boost::math::complement(chi, a[0]));
  });
}

Val FUpperTail(const Val &f, const Val &df1, const Val &df2) {
  const MatView m[] = {Matrix(f, "cdffc"), Matrix(df1, "cdffc"), Matrix(df2, "cdffc")};
  return Apply(m, 3, "cdffc", [](const double *a) {
    RequireDegrees(a[1], "cdffc");
    RequireDegrees(a[2], "cdffc");
    // The same shortcuts as for chi-square: they answer zero, negative and infinite values before
    // Boost is asked.
    if (a[0] <= 0) return 1.0;
    if (std::isinf(a[0])) return 0.0;
    const boost::math::fisher_f_distribution<double, Policy> fisher(a[1], a[2]);
    return boost::math::cdf(boost::math::complement(fisher, a[0]));
  });
}

}  // namespace interp
}  // namespace mtengrt
