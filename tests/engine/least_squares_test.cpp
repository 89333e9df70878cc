// Least squares of a large x (the double QR of row blocks on the kernels,
// the rank and condition of its small factor, the double-double correction)
// on every kernel table and with 1, 2, 3 and 8 kernel threads: the NIST
// sets forced through it against their certified values, a large
// regression against long double normal equations, and dependent columns
// refused as on the long double path.
#include "mtengrt/interp/least_squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mtengrt/interp/kernels/dense_kernels.h"
#include "mtengrt/interp/kernels/kernel_pool.h"
#include "nist_data.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

struct KernelSetup {
  bool baseline;
  int threads;
  std::string Label() const {
    return std::string(baseline ? "baseline" : "chosen table") + ", " + std::to_string(threads) +
           " threads";
  }
};

const KernelSetup kSetups[] = {{false, 1}, {false, 2}, {false, 3}, {false, 8},
                               {true, 1},  {true, 2},  {true, 3},  {true, 8}};

class LargeLeastSquares : public ProgramTest {
 protected:
  void Use(const KernelSetup &setup) {
    mtengrt::kernels::ForceBaselineKernels(setup.baseline);
    mtengrt::kernels::LimitKernelThreads(setup.threads);
  }
  void TearDown() override {
    mtengrt::interp::ForceDoubleQr(false);
    mtengrt::kernels::ForceBaselineKernels(false);
    mtengrt::kernels::LimitKernelThreads(0);
    ProgramTest::TearDown();
  }
  void Put(const char *name, int rows, int cols, const std::vector<double> &values) {
    ASSERT_EQ(GAUSS_MoveMatrixToGlobal(ws_, GAUSS_Matrix(rows, cols, values.data()), name), 0);
  }
};

// Which sets the double QR decides itself (scaled condition up to 1e6: all
// but Filip, the poor fits of Wampler4 and 5 included) and which it hands
// to the long double factorisation; either way every coefficient keeps the
// digits of the long double path (Filip's lower minimum: see
// nist_test.cpp).
struct NistCase {
  const char *name;
  bool keeps_double;
  double minimum_lre;
};

const NistCase kNistCases[] = {
    {"Norris", true, 9},   {"Pontius", true, 9},  {"NoInt1", true, 9},   {"NoInt2", true, 9},
    {"Filip", false, 7.5}, {"Longley", true, 9},  {"Wampler1", true, 9}, {"Wampler2", true, 9},
    {"Wampler3", true, 9}, {"Wampler4", true, 9}, {"Wampler5", true, 9},
};

TEST_F(LargeLeastSquares, NistSetsThroughTheDoubleQrKeepTheirDigits) {
  mtengrt::interp::ForceDoubleQr(true);
  for (const KernelSetup &setup : kSetups) {
    Use(setup);
    for (const NistCase &c : kNistCases) {
      const NistSet set = ReadNist(c.name);
      Put("y", set.rows, 1, set.y);
      Put("x", set.rows, set.cols, set.x);
      for (const char *solve : {"b = y / x;", "b = olsqr(y, x);"}) {
        Output(solve);
        EXPECT_EQ(mtengrt::interp::LatestSolveKeptDoubleQr(), c.keeps_double)
            << c.name << " " << solve;
        const std::vector<double> b = Values("b", set.cols, 1);
        double worst = 16;
        for (int i = 0; i < set.cols; ++i) {
          worst = std::min(worst, Lre(b[i], set.certified[i]));
          EXPECT_GE(Lre(b[i], set.certified[i]), c.minimum_lre)
              << c.name << " " << solve << " b" << i << ", " << setup.Label();
        }
        if (setup.threads == 1)
          std::printf("%-9s %-17s %s: lowest log relative error %.1f\n", c.name, solve,
                      setup.Label().c_str(), worst);
      }
    }
  }
}

// A regression of 20000 rows, 25 columns and two responses (above the size
// of the long double factorisation: the double QR of 16 row blocks) against
// long double normal equations solved here, to 13 digits; every thread
// count gives the same bits on a table.
TEST_F(LargeLeastSquares, LargeRegressionMatchesLongDoubleNormalEquations) {
  const int n = 20000, p = 25, q = 2;
  Output(
      "rndseed 11; x = rndn(20000, 25) + 3; "
      "y = x * (seqa(1, 1, 25) ~ seqa(-2, 0.5, 25)) + rndn(20000, 2);");
  const std::vector<double> x = Values("x", n, p), y = Values("y", n, q);
  std::vector<long double> a(static_cast<std::size_t>(p) * (p + q), 0.0L);  // [x'x | x'y]
  for (int r = 0; r < n; ++r) {
    for (int i = 0; i < p; ++i) {
      const long double xi = x[static_cast<std::size_t>(r) * p + i];
      for (int j = 0; j < p; ++j) a[i * (p + q) + j] += xi * x[static_cast<std::size_t>(r) * p + j];
      for (int k = 0; k < q; ++k)
        a[i * (p + q) + p + k] += xi * y[static_cast<std::size_t>(r) * q + k];
    }
  }
  for (int c = 0; c < p; ++c) {
    for (int r = c + 1; r < p; ++r) {
      const long double f = a[r * (p + q) + c] / a[c * (p + q) + c];
      for (int k = c; k < p + q; ++k) a[r * (p + q) + k] -= f * a[c * (p + q) + k];
    }
  }
  std::vector<double> exact(static_cast<std::size_t>(p) * q);
  for (int k = 0; k < q; ++k) {
    std::vector<long double> b(p);
    for (int i = p - 1; i >= 0; --i) {
      long double sum = a[i * (p + q) + p + k];
      for (int j = i + 1; j < p; ++j) sum -= a[i * (p + q) + j] * b[j];
      b[i] = sum / a[i * (p + q) + i];
      exact[static_cast<std::size_t>(i) * q + k] = static_cast<double>(b[i]);
    }
  }
  for (const bool baseline : {false, true}) {
    std::vector<double> first;
    for (const KernelSetup &setup : kSetups) {
      if (setup.baseline != baseline) continue;
      Use(setup);
      Output("b = y / x;");
      EXPECT_TRUE(mtengrt::interp::LatestSolveKeptDoubleQr()) << setup.Label();
      const std::vector<double> b = Values("b", p, q);
      for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_GE(Lre(b[i], exact[i]), 13) << "b" << i << " = " << b[i] << ", " << setup.Label();
      if (first.empty()) first = b;
      EXPECT_EQ(b, first) << setup.Label() << ": other bits than with one thread";
    }
  }
}

// Exactly dependent columns, and columns dependent up to the rounding of a
// sum: error 717 naming the dependence, small problems forced through the
// double QR and a large one (20000 rows) on its own way there.
TEST_F(LargeLeastSquares, DependentColumnsAreRefused) {
  struct Case {
    const char *design;
    bool force;
  };
  const Case cases[] = {
      {"t = seqa(1, 1, 20); x = ones(20, 1) ~ t ~ 2 * t;", true},
      {"t = seqa(0.1, 0.37, 20); u = sqrt(t); x = ones(20, 1) ~ t ~ u ~ (t + u / 3);", true},
      {"t = seqa(1, 1, 20); x = t ~ zeros(20, 1);", true},
      {"rndseed 5; t = rndn(20000, 1); u = rndn(20000, 14); x = ones(20000, 1) ~ t ~ u ~ "
       "(t * 3 - u[., 2]);",
       false},
  };
  for (const KernelSetup &setup : {kSetups[0], kSetups[3], kSetups[5]}) {
    Use(setup);
    for (const Case &c : cases) {
      mtengrt::interp::ForceDoubleQr(c.force);
      Output(c.design);
      for (const char *solve : {"b = t / x;", "b = olsqr(t, x);"}) {
        const RunResult r = Run(solve);
        EXPECT_EQ(r.error, 717) << c.design << " " << solve << ", " << setup.Label();
        EXPECT_NE(r.errorText.find("dependent"), std::string::npos) << r.errorText;
      }
    }
  }
}

}  // namespace
}  // namespace enginetest
