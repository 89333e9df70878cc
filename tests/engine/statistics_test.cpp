// The statistics built-ins: results against values worked out by hand or
// with independent arbitrary-precision arithmetic (mpmath), and their
// argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace enginetest {
namespace {

class Statistics : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Every test starts with this 4x2 x. Both columns have mean 4. Their squared deviations sum to
    // 26 and 46 and the cross products to -11, which is where the covariance and correlation
    // values below come from.
    Output("x = {1 2, 3 5, 4 9, 8 0};");
  }
};

// An expression and the matrix it must give, with the values in row order.
struct Expected {
  const char *expression;
  int rows, cols;
  std::vector<double> values;
  double relative;  // tolerance; 0 for exact
};

TEST_F(Statistics, ResultsMatchIndependentValues) {
  // The divisor n - 1 = 3 is in both the covariance and the variances and cancels, so the bare
  // sums are enough.
  const double c12 = -11.0 / std::sqrt(26.0 * 46.0);
  // Some values traced: the 0.25 quantile of 1, 3, 4, 8 lies at position 0.25 x 3 = 0.75, so it is
  // 1 + 0.75 x 2 = 2.5. The row 1e16, 1, 1, -1e16 must sum to 2, though adding left to right in
  // doubles loses both ones and gives 0. cdfchic(3, 2) is exp(-1.5), and cdffc(3, 2, 10) is 1.6 to
  // the power -5.
  const Expected cases[] = {
      {"vcx(x)", 2, 2, {26.0 / 3, -11.0 / 3, -11.0 / 3, 46.0 / 3}, 1e-15},
      {"corrx(x)", 2, 2, {1, c12, c12, 1}, 1e-15},
      // A large common offset changes nothing: the deviations stay exact.
      {"vcx(1e8 + x)", 2, 2, {26.0 / 3, -11.0 / 3, -11.0 / 3, 46.0 / 3}, 1e-15},
      {"corrx(1e8 + x)", 2, 2, {1, c12, c12, 1}, 1e-15},
      {"sumr(x)", 4, 1, {3, 8, 13, 8}, 0},
      {"sumr({1e16 1 1 -1e16})", 1, 1, {2}, 0},
      {"rev(x)", 4, 2, {8, 0, 4, 9, 3, 5, 1, 2}, 0},
      {"cumprodc(x)", 4, 2, {1, 2, 3, 10, 12, 90, 96, 0}, 0},
      {"trimr(x, 1, 2)", 1, 2, {3, 5}, 0},
      {"trimr(x, 0, 0)", 4, 2, {1, 2, 3, 5, 4, 9, 8, 0}, 0},
      {"selif(x, {1, 0, 1, 0})", 2, 2, {1, 2, 4, 9}, 0},
      {"delif(x, {1, 0, 1, 0})", 2, 2, {3, 5, 8, 0}, 0},
      {"packr({1 2, . 3, 4 5})", 2, 2, {1, 2, 4, 5}, 0},
      {"unique({3, 1, 3, 2, 1})", 3, 1, {1, 2, 3}, 0},
      {"median(x)", 2, 1, {3.5, 3.5}, 0},
      {"median({5, 1, 3})", 1, 1, {3}, 0},
      {"quantile(x, {0, 0.25, 1})", 3, 2, {1, 0, 2.5, 1.5, 8, 9}, 0},
      {"rank(x)", 1, 1, {2}, 0},
      {"rank({1 2 3, 2 4 6})", 1, 1, {1}, 0},
      {"rank(eye(4))", 1, 1, {4}, 0},
      {"rank(zeros(2, 3))", 1, 1, {0}, 0},
      {"eigh({2 1, 1 2})", 2, 1, {1, 3}, 1e-15},
      {"eigh({4 1 0, 1 3 1, 0 1 2})", 3, 1, {3 - std::sqrt(3.0), 3, 3 + std::sqrt(3.0)}, 1e-14},
      {"svd({3 0, 0 -4})", 2, 1, {4, 3}, 1e-15},
      {"svd({1 2, 3 4, 5 6})", 2, 1, {9.525518091565107, 0.514300580658644}, 1e-13},
      // Distributions (mpmath at 30 digits), far into the tails too.
      {"cdfnc(10)", 1, 1, {7.619853024160525e-24}, 1e-13},
      {"cdfn(-30)", 1, 1, {4.906713927148187e-198}, 1e-12},
      {"cdfn({-1.5 1.5})", 1, 2, {0.06680720126885807, 0.9331927987311419}, 1e-14},
      {"cdftc({2, -1}, {5, 3})", 2, 1, {0.05096973941492918, 0.8044988905221147}, 1e-13},
      {"cdftc(40, 10)", 1, 1, {1.1404288715428774e-12}, 1e-12},
      {"cdfchic(3, 2)", 1, 1, {0.22313016014842982}, 1e-14},
      {"cdfchic(200, 10)", 1, 1, {1.6139305336977305e-37}, 1e-12},
      {"cdffc(3, 2, 10)", 1, 1, {0.095367431640625}, 1e-14},
      {"cdffc(100, 5, 20)", 1, 1, {1.90505442621345e-13}, 1e-12},
      // The degrees of freedom expand like an operator's operand.
      {"cdfchic({0, 3}, 2 ~ 2)", 2, 2, {1, 1, 0.22313016014842982, 0.22313016014842982}, 1e-14},
  };
  for (const Expected &e : cases) {
    Output(std::string("z = ") + e.expression + ";");
    const std::vector<double> z = Values("z", e.rows, e.cols);
    // The size is asserted first because the loop indexes both vectors by it.
    ASSERT_EQ(z.size(), e.values.size()) << e.expression;
    for (std::size_t i = 0; i < z.size(); ++i) {
      if (e.relative == 0) {
        EXPECT_EQ(z[i], e.values[i]) << e.expression << " element " << i;
      } else {
        // The tolerance scales with the expected value. A fixed one would let a tail such as
        // 4.9e-198 pass as 0.
        EXPECT_NEAR(z[i], e.values[i], e.relative * std::fabs(e.values[i]))
            << e.expression << " element " << i;
      }
    }
  }
}

// {va, ve} = eighv(a): a ve = ve diag(va), ve've = I, va ascending, and
// where the eigenvectors are unique, exactly the ones built into a with
// their largest component positive.
TEST_F(Statistics, EigenpairsSatisfyTheirDefinition) {
  struct Case {
    const char *matrix;
    int n;
    std::vector<double> values;   // empty: only the definition is checked
    std::vector<double> vectors;  // row-major; empty: not unique
  };
  // The second matrix traced: 0.36 x 1 + 0.64 x 2 = 1.64 at the top left, 0.48 x 1 - 0.48 x 2 =
  // -0.48 off the diagonal, and 0.64 x 1 + 0.36 x 2 = 1.36. For the 1x1 case -3, the sign belongs
  // to the eigenvalue and the vector stays 1.
  const Case cases[] = {
      {"5", 1, {5}, {1}},
      {"-3", 1, {-3}, {1}},
      // Q diag(1, 2) Q' with Q's columns (0.6, 0.8) and (-0.8, 0.6): the
      // second comes back turned to (0.8, -0.6).
      {"{1.64 -0.48, -0.48 1.36}", 2, {1, 2}, {0.6, 0.8, 0.8, -0.6}},
      // Q diag(-1, 2, 5) Q' with Q = {1 4 8, 4 7 -4, 8 -4 1} / 9.
      {"{351 -108 0, -108 162 -108, 0 -108 -27} / 81",
       3,
       {-1, 2, 5},
       {1.0 / 9, 4.0 / 9, 8.0 / 9, 4.0 / 9, 7.0 / 9, -4.0 / 9, 8.0 / 9, -4.0 / 9, 1.0 / 9}},
      // A repeated eigenvalue: any orthonormal basis of its space will do.
      {"{2 0 0, 0 5 0, 0 0 2}", 3, {2, 2, 5}, {}},
      // A computed product, symmetric only up to its rounding.
      {"m'm", 4, {}, {}},
  };
  // m is 5x4, so m'm in the last case is 4x4. It must exist before the loop evaluates that
  // expression.
  Output("m = {1 2 3 4, 2 -1 0 5, 0.5 3 -2 1, 7 1 1 -3, 2 2 2 2};");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.matrix);
    // Both built-ins get the same a, so the eigenvalues of one can be checked against the other's.
    Output(std::string("a = ") + c.matrix + "; { va, ve } = eighv(a); e = eigh(a);");
    const std::size_t n = static_cast<std::size_t>(c.n);
    const std::vector<double> a = Values("a", c.n, c.n);
    const std::vector<double> va = Values("va", c.n, 1);
    const std::vector<double> ve = Values("ve", c.n, c.n);
    const std::vector<double> e = Values("e", c.n, 1);
    ASSERT_EQ(va.size(), n);
    ASSERT_EQ(ve.size(), n * n);
    // Rounding errors grow with the entries, so the tolerance follows the largest magnitude in a,
    // and the floor of 1 keeps it from shrinking for small matrices. A largest entry of 5 gives
    // 5e-13.
    double scale = 0;
    for (double x : a) scale = std::max(scale, std::fabs(x));
    const double tolerance = 1e-13 * std::max(scale, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_NEAR(va[k], e[k], tolerance) << "eigenvalue " << k << " against eigh";
      if (k > 0) {
        // Order is checked without a tolerance, and equality is allowed because an eigenvalue may
        // repeat, as in 2, 2, 5.
        EXPECT_LE(va[k - 1], va[k]);
      }
      if (!c.values.empty()) {
        EXPECT_NEAR(va[k], c.values[k], tolerance) << "eigenvalue " << k;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < n; ++k) {
        // Eigenvectors are the columns of ve, which is stored by rows, so component j of vector k
        // is ve[j * n + k]. av is row i of a times vector k, and dot is the product of vectors i
        // and k.
        double av = 0, dot = 0;
        for (std::size_t j = 0; j < n; ++j) {
          av += a[i * n + j] * ve[j * n + k];
          dot += ve[j * n + i] * ve[j * n + k];
        }
        EXPECT_NEAR(av, va[k] * ve[i * n + k], tolerance) << "(a v) " << i << " of vector " << k;
        // The vectors have unit length whatever the size of a, so this tolerance is not scaled.
        EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-14) << "vectors " << i << " and " << k;
        // If v satisfies the definition, so does -v. Only the comparison with known vectors can
        // catch a wrong sign.
        if (!c.vectors.empty()) {
          EXPECT_NEAR(ve[i * n + k], c.vectors[i * n + k], 1e-14);
        }
      }
    }
  }
}

TEST_F(Statistics, SeveralResultsGoToLocalsAndGlobalsOfAnyKind) {
  // Targets in a procedure, a target that is also the argument, and a
  // compiled file's copy of the statement.
  Output(
      "proc (2) = pairs(s); local u, w; { u, w } = eighv(s); retp(u, w); endp;"
      "{ p, q } = pairs({2 1, 1 2}); s = {4 0, 0 1}; { s, t } = eighv(s);");
  // The matrix {2 1, 1 2} has eigenvalues 1 and 3, with vectors along (1, -1) and (1, 1). Scaled
  // to unit length and stored by rows, they give h, h, -h, h.
  const std::vector<double> p = Values("p", 2, 1);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0], 1, 1e-15);
  EXPECT_NEAR(p[1], 3, 1e-15);
  const double h = std::sqrt(0.5);
  const std::vector<double> q = Values("q", 2, 2);
  ASSERT_EQ(q.size(), 4u);
  // Components equal in magnitude (up to rounding): the first is the
  // positive one.
  const std::vector<double> expected = {h, h, -h, h};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(q[k], expected[k], 1e-15) << k;
  // s is the argument and also the first target. Its old value must be fully used before the
  // eigenvalues replace it, or t would not match {4 0, 0 1}. Ascending order puts 1 first, so the
  // first column of t is (0, 1).
  EXPECT_EQ(Values("s", 2, 1), (std::vector<double>{1, 4}));
  EXPECT_EQ(Values("t", 2, 2), (std::vector<double>{0, 1, 1, 0}));
}

TEST_F(Statistics, NoRowLeftGivesAMissingValue) {
  // Each expression drops every row: no row is selected, all are deleted, or the only row holds a
  // missing value.
  for (const char *expression : {"selif(x, zeros(4, 1))", "delif(x, ones(4, 1))", "packr({1 .})"}) {
    Output(std::string("z = ") + expression + ";");
    // A missing value reaches the host as a NaN, which equals nothing, itself included, so an
    // equality check could not find it.
    EXPECT_TRUE(std::isnan(Scalar("z"))) << expression;
  }
  // trimr differs from the three above: trimming 2 + 2 of 4 rows gives an empty matrix with 0
  // rows, not a missing value.
  Output("z = trimr(x, 2, 2); r = rows(z);");
  EXPECT_EQ(Scalar("r"), 0);
  // A missing value in a column makes its median and quantiles missing.
  Output("z = median({1 2, . 3});");
  const std::vector<double> z = Values("z", 2, 1);
  EXPECT_TRUE(std::isnan(z[0]));
  // The missing value spoils its own column only; the other still gives (2 + 3) / 2 = 2.5.
  EXPECT_EQ(z[1], 2.5);
}

TEST_F(Statistics, BadArgumentsAreErrors) {
  // In these cases 714 answers a string where a matrix is needed and 715 a shape that does not
  // fit. 721 covers the rest, such as a probability of 1.5, too few rows or a matrix that is not
  // symmetric. Trimming 3 + 2 rows from 4 is refused, while 2 + 2 is allowed in the test above.
  const struct {
    const char *expression;
    int error;
    const char *text;
  } cases[] = {
      {"vcx(1 ~ 2)", 721, "at least 2 rows"},
      {"corrx(\"a\")", 714, "corrx needs a matrix"},
      {"selif(x, {1, 0})", 715, "4x1 column"},
      {"delif(x, {1, 2, 0, 0})", 721, "column of 0 and 1"},
      {"trimr(x, 3, 2)", 721, "trimr of 3 + 2 rows from 4"},
      {"trimr(x, -1, 0)", 721, "trimr"},
      {"quantile(x, 1.5)", 721, "probabilities from 0 to 1"},
      {"quantile(x, {0.1 0.2})", 715, "column of probabilities"},
      {"median(zeros(0, 0))", 721, "empty"},
      {"unique(x)", 715, "a row or a column"},
      {"eigh({1 2, 3 4})", 721, "not symmetric"},
      {"eigh(x)", 715, "eigh of a 4x2 matrix"},
      {"svd({1 ., 2 3})", 721, "missing or infinite"},
      {"cdftc(1, 0)", 721, "degrees of freedom"},
      {"cdffc(1, 2, -1)", 721, "degrees of freedom"},
      {"cdfchic({1 2 3}, {1 2})", 715, "1x3"},
  };
  for (const auto &c : cases) {
    const RunResult r = Run(std::string("z = ") + c.expression + ";");
    EXPECT_EQ(r.error, c.error) << c.expression << ": " << r.errorText;
    // Only a fragment of the message is compared, enough to show that the error names the right
    // cause.
    EXPECT_NE(r.errorText.find(c.text), std::string::npos) << c.expression << ": " << r.errorText;
  }
}

TEST_F(Statistics, SeveralResultsAreTakenWholeOrRefused) {
  struct Case {
    const char *program;
    int error;
    const char *text;
    bool compiled;  // refused when it runs, not when it compiles
  };
  // Symmetry, shape, missing values and argument type are found when the call runs, so those
  // programs compile. The number of results is checked against the names at compile time, and a
  // call with two results is refused as an operand, an argument, in parentheses or as a statement
  // of its own.
  const Case cases[] = {
      {"{ a, b } = eighv({1 2, 3 4});", 721, "eighv of a matrix that is not symmetric", true},
      {"{ a, b } = eighv(x);", 715, "eighv of a 4x2 matrix", true},
      {"{ a, b } = eighv({1 ., . 1});", 721, "missing or infinite", true},
      {"{ a, b } = eighv(\"text\");", 714, "", true},
      {"v = eighv(eye(2));", 713, "eighv gives 2 results", false},
      {"print eighv(eye(2));", 713, "eighv gives 2 results", false},
      {"eighv(eye(2));", 713, "eighv gives 2 results", false},
      {"{ a, b } = eighv(eighv(eye(2)));", 713, "eighv gives 2 results", false},
      {"{ a, b } = (eighv(eye(2)));", 713, "eighv gives 2 results", false},
      {"{ a } = eighv(eye(2));", 713, "eighv gives 2 results for 1 names", false},
      {"{ a, b, c } = eighv(eye(2));", 713, "eighv gives 2 results for 3 names", false},
      {"{ a, b } = eigh(eye(2));", 713, "eigh gives 1 result for 2 names", false},
      {"{ a, b } = eighv(eye(2), 1);", 712, "eighv", false},
      {"{ a, b } = -eighv(eye(2));", 700, "several results", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    // Both targets are set again for each case, so a result stored before the failure would show
    // as something other than 7.
    Output("a = 7; b = 7;");
    const RunResult r = Run(c.program);
    // The error code alone does not tell when a program was refused; this flag does.
    EXPECT_EQ(r.compiled, c.compiled);
    EXPECT_EQ(r.error, c.error) << r.errorText;
    EXPECT_NE(r.errorText.find(c.text), std::string::npos) << r.errorText;
    // A failed call stores nothing.
    EXPECT_EQ(Scalar("a"), 7);
    EXPECT_EQ(Scalar("b"), 7);
  }
}

}  // namespace
}  // namespace enginetest
