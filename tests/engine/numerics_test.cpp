// Numerical soundness: the Longley regression (NIST's certified values) run
// by the example program, and the decompositions on matrices with known
// answers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_test_support.h"

namespace enginetest {
namespace {

struct Longley {
  std::vector<double> y, x, b, se;
};

std::vector<double> NumbersAfter(const std::string &line, const std::string &label) {
  std::istringstream in(line.substr(label.size()));
  std::vector<double> numbers;
  double v;
  while (in >> v) numbers.push_back(v);
  return numbers;
}

Longley ReadLongley(const std::string &path) {
  Longley data;
  std::ifstream in(path);
  std::string line;
  bool inData = false;
  while (std::getline(in, line)) {
    if (line.rfind("certified_B:", 0) == 0) data.b = NumbersAfter(line, "certified_B:");
    if (line.rfind("certified_sd:", 0) == 0) data.se = NumbersAfter(line, "certified_sd:");
    if (inData) {
      const std::vector<double> row = NumbersAfter(" " + line, " ");
      if (row.size() == 7) {
        data.y.push_back(row[0]);
        data.x.insert(data.x.end(), row.begin() + 1, row.end());
      }
    }
    if (line.rfind("data:", 0) == 0) inData = true;
  }
  return data;
}

// Significant digits of `actual` against `expected` (log relative error).
double Digits(double actual, double expected) {
  const double relative = std::fabs(actual - expected) / std::fabs(expected);
  return relative == 0 ? 16 : -std::log10(relative);
}

class Numerics : public ProgramTest {};

TEST_F(Numerics, LongleyMatchesTheCertifiedValues) {
  const Longley data = ReadLongley(std::string(LONGLEY_DIR) + "/longley.txt");
  ASSERT_EQ(data.y.size(), 16u);
  ASSERT_EQ(data.x.size(), 16u * 6);
  ASSERT_EQ(data.b.size(), 7u);
  ASSERT_EQ(data.se.size(), 7u);
  PutMatrix("y", 16, 1, data.y);
  PutMatrix("x", 16, 6, data.x);
  ASSERT_EQ(GAUSS_SetHome(LONGLEY_DIR), 0);
  GAUSS_Program *program = GAUSS_CompileFile(ws_, "longley.gss", 0, 0);
  ASSERT_NE(program, nullptr);
  ASSERT_EQ(GAUSS_Execute(program), 0);
  GAUSS_FreeProgram(program);
  const std::vector<double> b = Values("b", 7, 1);
  const std::vector<double> se = Values("se", 7, 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_GE(Digits(b[i], data.b[i]), 9) << "coefficient " << i << ": " << b[i];
    EXPECT_GE(Digits(se[i], data.se[i]), 8) << "standard error " << i << ": " << se[i];
  }
  // t statistics and two-sided p values (9 degrees of freedom) from the
  // certified values, computed with mpmath.
  const double t[] = {-3.9108029181543387, 0.17737602822999873, -1.0695163172210467,
                      -4.136427355940727,  -4.8219853104454575, -0.22605114466420403,
                      4.015889812709781};
  const double p[] = {0.0035604036637262313, 0.8631408328092144,    0.3126810610927115,
                      0.002535091734111226,  0.0009443667641617977, 0.8262117957636468,
                      0.003036803341630308};
  const std::vector<double> ts = Values("t", 7, 1);
  const std::vector<double> ps = Values("p", 7, 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_GE(Digits(ts[i], t[i]), 8) << "t statistic " << i << ": " << ts[i];
    EXPECT_GE(Digits(ps[i], p[i]), 7) << "p value " << i << ": " << ps[i];
  }
  // olsqr gives the same coefficients as /.
  Output("b2 = olsqr(y, ones(16, 1) ~ x);");
  const std::vector<double> b2 = Values("b2", 7, 1);
  for (int i = 0; i < 7; ++i) EXPECT_GE(Digits(b2[i], data.b[i]), 9) << i;
}

TEST_F(Numerics, DecompositionsGiveKnownAnswers) {
  // a = r'r with r = {2 1 1, 0 3 2, 0 0 4}.
  Output(
      "r = {2 1 1, 0 3 2, 0 0 4}; a = r'*r; c = chol(a); ia = inv(a); ipa = invpd(a); "
      "d = det(a); s = solpd(a * (1|2|3), a); q = (1~2|3~4) / (5~6|7~8); "
      "l = olsqr(1|2|3|4, ones(4,1)~seqa(0,1,4)); ds = det(1~2|2~4);");
  const std::vector<double> r = {2, 1, 1, 0, 3, 2, 0, 0, 4};
  const std::vector<double> c = Values("c", 3, 3);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(c[i], r[i], 1e-12) << i;
  EXPECT_NEAR(Scalar("d"), 576, 1e-9);  // det(r)^2 = 24^2
  EXPECT_EQ(Scalar("ds"), 0);
  const std::vector<double> s = Values("s", 3, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], i + 1, 1e-12);
  // inv and invpd agree, and a * inv(a) is the identity.
  Output("e1 = a * ia; e2 = a * ipa;");
  for (const char *name : {"e1", "e2"}) {
    const std::vector<double> e = Values(name, 3, 3);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(e[i], i % 4 == 0 ? 1 : 0, 1e-12) << name << i;
  }
  // q solves (5~6|7~8) q = (1~2|3~4).
  Output("check = (5~6|7~8) * q;");
  const std::vector<double> check = Values("check", 2, 2);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(check[i], i + 1, 1e-12);
  const std::vector<double> l = Values("l", 2, 1);
  EXPECT_NEAR(l[0], 1, 1e-12);
  EXPECT_NEAR(l[1], 1, 1e-12);
}

// Sums whose naive running total loses digits: partial sums past 2^53, and
// values that share a large offset.
TEST_F(Numerics, SummingFunctionsKeepTheirDigits) {
  const struct {
    const char *program;
    double expected;
  } cases[] = {
      {"z = sumc({1e16, 1, 1, 1, 1, -1e16});", 4},
      {"z = meanc({1e16, 1, 1, 1, 1, -1e16});", 4.0 / 6},
      {"z = cumsumc({1e16, 1, 1, 1, 1, -1e16}); z = z[6];", 4},
      // 1000 x 1e15 + 499500, rounded once to a multiple of 128.
      {"z = sumc(seqa(1e15, 1, 1000));", 1000000000000499456.0},
      {"z = stdc(1e9 + {1, 2, 3, 4});", 1.2909944487358056},
      // Infinities stay infinite, not NaN.
      {"z = sumc({1, 2} | 1 / 0);", INFINITY},
      {"z = cumsumc(1 | -1 / 0 | 3); z = z[3];", -INFINITY},
      {"z = sumr(1 ~ 1 / 0);", INFINITY},
  };
  for (const auto &c : cases) {
    Output(c.program);
    EXPECT_EQ(Scalar("z"), c.expected) << c.program;
  }
}

// The standard deviation of values with a common offset of 1e7 against a
// long double two-pass computation from the same doubles.
TEST_F(Numerics, StandardDeviationIgnoresACommonOffset) {
  Output("x = 10000000.1 + seqa(0, 0.0002, 1001); s = stdc(x); m = meanc(x);");
  const std::vector<double> x = Values("x", 1001, 1);
  long double mean = 0, ss = 0;
  for (double v : x) mean += v;
  mean /= x.size();
  for (double v : x) ss += (v - mean) * (v - mean);
  const double expected = static_cast<double>(std::sqrt(ss / (x.size() - 1)));
  EXPECT_NEAR(Scalar("s"), expected, 1e-9 * expected);
  EXPECT_NEAR(Scalar("m"), static_cast<double>(mean), 1e-9);
}

TEST_F(Numerics, MatrixProductsMatchTheirDefinition) {
  Output("rndseed 3; a = rndn(7, 5); b = rndn(5, 4); c = a * b;");
  const std::vector<double> a = Values("a", 7, 5);
  const std::vector<double> b = Values("b", 5, 4);
  const std::vector<double> c = Values("c", 7, 4);
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 5; ++k) sum += a[i * 5 + k] * b[k * 4 + j];
      EXPECT_NEAR(c[i * 4 + j], sum, 1e-12);
    }
  }
}

}  // namespace
}  // namespace enginetest
