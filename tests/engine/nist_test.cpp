// Least squares on the NIST StRD linear regression sets through `y / x` and
// olsqr: the log relative error of every coefficient against NIST's
// certified values, and dependent columns refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "nist_data.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

class Nist : public ProgramTest {
 protected:
  // The coefficients of `expression` (of globals y and x) for `set`.
  std::vector<double> Solve(const NistSet &set, const char *expression) {
    PutMatrix("y", set.rows, 1, set.y);
    PutMatrix("x", set.rows, set.cols, set.x);
    const RunResult r = Run(std::string("b = ") + expression + ";");
    EXPECT_EQ(r.error, 0) << r.errorText;
    if (r.error != 0) return std::vector<double>(set.certified.size(), NAN);
    return Values("b", set.cols, 1);
  }
};

struct Case {
  const char *name;
  double minimumLre;
};

// Filip's minimum is lower for a reason outside the solver: rounding its
// powers x^k to doubles alone moves the exact least-squares solution about
// 1e-7.9 from the certified values (nist/rounded_filip.py solves the rounded
// problem exactly); FilipSolvesItsRoundedProblem checks the solver itself.
const Case kCases[] = {
    {"Norris", 9},   {"Pontius", 9},  {"NoInt1", 9},   {"NoInt2", 9},
    {"Filip", 7.5},  {"Longley", 9},  {"Wampler1", 9}, {"Wampler2", 9},
    {"Wampler3", 9}, {"Wampler4", 9}, {"Wampler5", 9},
};

TEST_F(Nist, EveryCoefficientOfEverySetMatchesItsCertifiedValue) {
  for (const Case &c : kCases) {
    const NistSet set = ReadNist(c.name);
    ASSERT_EQ(set.certified.size(), static_cast<std::size_t>(set.cols)) << c.name;
    for (const char *expression : {"y / x", "olsqr(y, x)"}) {
      const std::vector<double> b = Solve(set, expression);
      double worst = 16;
      for (int i = 0; i < set.cols; ++i) {
        const double lre = Lre(b[i], set.certified[i]);
        worst = std::min(worst, lre);
        EXPECT_GE(lre, c.minimumLre) << c.name << " " << expression << " b" << i << " = " << b[i];
      }
      std::printf("%-9s %-12s lowest log relative error %.1f\n", c.name, expression, worst);
    }
  }
}

// The exact least-squares solution of Filip's rounded doubles
// (nist/rounded_filip.py).
const std::vector<double> kFilipRounded = {
    -1467.4896313887714,   -2772.1796242619316,    -2316.371108609359,     -1127.9739541497518,
    -354.47823785523082,   -75.124202624351739,    -10.875318164699452,    -1.0622149986404843,
    -0.067019116274456239, -0.0024678108132356481, -4.0296253014568073e-05};

void ExpectFilipRounded(const std::vector<double> &b) {
  ASSERT_EQ(b.size(), kFilipRounded.size());
  for (std::size_t i = 0; i < b.size(); ++i)
    EXPECT_GE(Lre(b[i], kFilipRounded[i]), 10) << "b" << i << " = " << b[i];
}

TEST_F(Nist, FilipSolvesItsRoundedProblem) {
  ExpectFilipRounded(Solve(ReadNist("Filip"), "y / x"));
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// A Windows host usually runs with the x87 precision control at 53 bits,
// which would turn every long double operation into a double one; the
// engine sets 64 bits for its long double work and gives the caller's
// control word back.
TEST_F(Nist, A53BitX87PrecisionOfTheCallerDoesNotCostDigits) {
  unsigned short saved, control;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  control = static_cast<unsigned short>((saved & ~0x0300) | 0x0200);  // PC = 53 bits
  __asm__ __volatile__("fldcw %0" : : "m"(control));
  const std::vector<double> b = Solve(ReadNist("Filip"), "y / x");
  unsigned short after;
  __asm__ __volatile__("fnstcw %0" : "=m"(after));
  __asm__ __volatile__("fldcw %0" : : "m"(saved));
  EXPECT_EQ(after, control) << "the caller's control word is given back";
  ExpectFilipRounded(b);
}
#endif

// A problem above the size of the long double factorisation (rows x cols^2
// over 4e6) takes the double QR with its long double correction; on a
// well-conditioned problem it agrees with long double normal equations
// solved here.
TEST_F(Nist, LargeProblemsKeepTheirDigits) {
  const int n = 10001, p = 20;
  Output(
      "rndseed 7; x = rndn(10001, 20) + 3; y = x * seqa(1, 1, 20) + rndn(10001, 1); "
      "b = y / x;");
  const std::vector<double> x = Values("x", n, p);
  const std::vector<double> y = Values("y", n, 1);
  const std::vector<double> b = Values("b", p, 1);
  std::vector<long double> a(p * (p + 1), 0.0L);  // [x'x | x'y]
  for (int r = 0; r < n; ++r) {
    for (int i = 0; i < p; ++i) {
      const long double xi = x[static_cast<std::size_t>(r) * p + i];
      for (int j = 0; j < p; ++j) a[i * (p + 1) + j] += xi * x[static_cast<std::size_t>(r) * p + j];
      a[i * (p + 1) + p] += xi * y[r];
    }
  }
  for (int c = 0; c < p; ++c) {
    for (int r = c + 1; r < p; ++r) {
      const long double f = a[r * (p + 1) + c] / a[c * (p + 1) + c];
      for (int k = c; k <= p; ++k) a[r * (p + 1) + k] -= f * a[c * (p + 1) + k];
    }
  }
  std::vector<long double> exact(p);
  for (int i = p - 1; i >= 0; --i) {
    long double sum = a[i * (p + 1) + p];
    for (int k = i + 1; k < p; ++k) sum -= a[i * (p + 1) + k] * exact[k];
    exact[i] = sum / a[i * (p + 1) + i];
  }
  for (int i = 0; i < p; ++i)
    EXPECT_GE(Lre(b[i], static_cast<double>(exact[i])), 13) << "b" << i << " = " << b[i];
}

TEST_F(Nist, DependentColumnsAreRefused) {
  // Exactly dependent, and dependent up to the rounding of a sum.
  const char *designs[] = {
      "t = seqa(1, 1, 20); x = ones(20, 1) ~ t ~ 2 * t;",
      "t = seqa(0.1, 0.37, 20); u = sqrt(t); x = ones(20, 1) ~ t ~ u ~ (t + u / 3);",
      "t = seqa(1, 1, 20); x = t ~ zeros(20, 1);",
  };
  for (const char *design : designs) {
    Output(design);
    for (const char *solve : {"b = t / x;", "b = olsqr(t, x);"}) {
      const RunResult r = Run(solve);
      EXPECT_EQ(r.error, 717) << design << " " << solve;
      EXPECT_NE(r.errorText.find("dependent"), std::string::npos) << r.errorText;
    }
  }
}

}  // namespace
}  // namespace enginetest
