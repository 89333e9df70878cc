// The fixed code paths give the same bits on every build: element-wise
// operators, the summing functions and small regressions (solved in long
// double below the size where the faster kernels take over). The results'
// bit patterns are compared with fixed_path_bits.txt, written by the native
// build; a build that computed with x87 intermediates, or summed in another
// order, differs. To write the file anew (after a deliberate change of one of
// these paths), run the native test with VANTREL_FIXED_BITS_OUT=<file>.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nist_data.h"
#include "program_test_support.h"

namespace enginetest {
namespace {

// Only IEEE-exact operations of the C library (sqrt, fmod) appear: exp, log
// and pow come from each platform's own library and may differ in the last
// bit.
const char kProgram[] =
    "u = seqa(0.1, 0.37, 40); v = reshape(u, 8, 5);"
    "e1 = v .* 1.7 + v ./ 7.3 - sqrt(v);"
    "e2 = (v - meanc(v)') ./ stdc(v)';"
    "e3 = v % 0.3;"
    "e4 = {0.1 0.2 0.3} .* {3, 7, 11} + 1e-3;"
    "s1 = sumc(v) | meanc(v) | stdc(v);"
    "s2 = cumsumc(10000000.1 + v);"
    "s3 = stdc(10000000.1 + seqa(0, 0.0002, 1001));"
    "t = seqa(0, 1, 21); x = ones(21, 1) ~ t ~ t .* t ~ t .* t .* t;"
    "y = (t .* 0.3 + 7) ./ 3 + sqrt(t) ./ 11;"
    "b1 = y / x;";

const char *const kResults[] = {"e1", "e2", "e3", "e4", "s1", "s2", "s3", "b1"};
const char *const kNistSets[] = {"Longley", "Wampler5", "Filip"};

class FixedPath : public ProgramTest {
 protected:
  // One line per element: label, row-major index, bits in hex.
  void AppendBits(const char *name, const std::string &label, std::ostringstream &out) {
    Matrix m(GAUSS_GetMatrix(ws_, name));
    ASSERT_TRUE(m) << name;
    const std::vector<double> values = ValuesOf(*m);
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::uint64_t bits;
      std::memcpy(&bits, &values[i], sizeof bits);
      char line[64];
      std::snprintf(line, sizeof line, " %zu %016" PRIx64 "\n", i, bits);
      out << label << line;
    }
  }
};

TEST_F(FixedPath, ResultsHaveTheBitsOfTheNativeBuild) {
  // The test program is compiled with the engine's flags: SSE2 doubles.
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  std::ostringstream actual;
  Output(kProgram);
  for (const char *name : kResults) AppendBits(name, name, actual);
  for (const char *set : kNistSets) {
    const NistSet data = ReadNist(set);
    PutMatrix("y", data.rows, 1, data.y);
    PutMatrix("x", data.rows, data.cols, data.x);
    Output("b = y / x;");
    AppendBits("b", set, actual);
  }

  if (const char *out = std::getenv("VANTREL_FIXED_BITS_OUT")) {
    std::ofstream(out) << actual.str();
  }
  std::ifstream file(FIXED_BITS_FILE);
  ASSERT_TRUE(file) << FIXED_BITS_FILE;
  std::ostringstream expected;
  expected << file.rdbuf();
  std::istringstream a(actual.str()), e(expected.str());
  std::string al, el;
  int differing = 0;
  while (std::getline(e, el)) {
    if (!std::getline(a, al)) al = "(missing)";
    if (al != el && ++differing <= 10) ADD_FAILURE() << "expected " << el << ", got " << al;
  }
  EXPECT_EQ(differing, 0) << "results differ from " << FIXED_BITS_FILE;
  EXPECT_FALSE(std::getline(a, al)) << "more results than expected: " << al;
}

}  // namespace
}  // namespace enginetest
