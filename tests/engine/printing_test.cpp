// ftos with `*` widths and precisions: the whole text within the print
// limits, a clear refusal beyond them, never a text cut to fit.
#include <gtest/gtest.h>

#include <string>

#include "program_test_support.h"

namespace enginetest {
namespace {

// Runs programs of the form `s = ftos(...);` built from two tables of calls. One table pairs each
// call with the exact string s must hold afterwards; the other lists calls that must fail with
// error 721.
class Ftos : public ProgramTest {};

TEST_F(Ftos, StarWidthsGiveTheWholeText) {
  const struct {
    const char *call;
    // The width 1024 puts 1021 spaces before the three characters of 2.5. A negative width pads on
    // the right, and a negative precision falls back to six decimals.
    std::string expected;
  } cases[] = {
      {"ftos(2.5, \"%*.*f\", 1024, 1)", std::string(1021, ' ') + "2.5"},
      {"ftos(2.5, \"%*.*f\", -6, 1)", "2.5   "},
      {"ftos(2.5, \"%.*f\", 0, -3)", "2.500000"},
      {"ftos(1, \"%.*f\", 0, 300)", "1." + std::string(300, '0')},
      {"ftos(2.5, \"[%*f]\", 10, 0)", "[  2.500000]"},
  };
  for (const auto &c : cases) {
    Output(std::string("s = ") + c.call + ";");
    EXPECT_EQ(StringOf("s"), c.expected) << c.call;
  }
}

TEST_F(Ftos, StarValuesBeyondTheLimitsAreRefused) {
  // 1024 and 300 are accepted in the test above, so 1025 and 301 fix both limits exactly.
  const char *calls[] = {
      "ftos(1, \"%*f\", 100000, 0)",      "ftos(1, \"%*f\", 1e9, 0)",
      "ftos(1, \"%*f\", -2147483648, 0)", "ftos(1, \"%*f\", 1025, 0)",
      "ftos(1, \"%*f\", 2.5, 0)",         "ftos(1, \"%*f\", miss(0, 0), 0)",
      "ftos(1, \"%.*f\", 0, 301)",        "ftos(1, \"%*.*f\", 5, 1e9)",
  };
  for (const char *call : calls) {
    const RunResult r = Run(std::string("s = ") + call + ";");
    EXPECT_EQ(r.error, 721) << call;
    EXPECT_NE(r.errorText.find("ftos: *"), std::string::npos) << call << ": " << r.errorText;
  }
}

}  // namespace
}  // namespace enginetest
