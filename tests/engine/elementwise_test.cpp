// Element-wise operators on operands of different shapes: a row or a column
// expands against a matrix, a row against a column gives the table of every
// pair, and any other pair of shapes is an error that names both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_test_support.h"

namespace enginetest {
namespace {

class Elementwise : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // a is 2 x 3, r a 1 x 3 row, c a 2 x 1 column.
    Output("a = {1 2 3, 4 5 6}; r = {10 20 30}; c = {100, 200};");
  }
};

struct Expansion {
  const char *expression;
  int rows, cols;
  std::vector<double> values;
};

TEST_F(Elementwise, RowsAndColumnsExpandAgainstTheOtherOperand) {
  const Expansion cases[] = {
      {"a + r", 2, 3, {11, 22, 33, 14, 25, 36}},
      {"r + a", 2, 3, {11, 22, 33, 14, 25, 36}},
      {"a - c", 2, 3, {-99, -98, -97, -196, -195, -194}},
      {"c - a", 2, 3, {99, 98, 97, 196, 195, 194}},
      {"c .* a", 2, 3, {100, 200, 300, 800, 1000, 1200}},
      {"a ./ r", 2, 3, {0.1, 0.1, 0.1, 0.4, 0.25, 0.2}},
      {"r ./ c", 2, 3, {0.1, 0.2, 0.3, 0.05, 0.1, 0.15}},
      {"c + r", 2, 3, {110, 120, 130, 210, 220, 230}},
      {"r % {3, 7}", 2, 3, {1, 2, 0, 3, 6, 2}},
      {"a .^ {2, 1}", 2, 3, {1, 4, 9, 4, 5, 6}},
      {"a .>= {3, 5}", 2, 3, {0, 0, 1, 0, 1, 1}},
      {"a .== {1 5 3}", 2, 3, {1, 0, 1, 0, 1, 0}},
      {"{1 5 3} ./= a", 2, 3, {0, 1, 0, 1, 0, 1}},
      // One row or one column against itself in the other orientation.
      {"{1 2 3} - {1, 2, 3}", 3, 3, {0, 1, 2, -1, 0, 1, -2, -1, 0}},
      // The statistics idioms: centring and scaling the columns.
      {"a - meanc(a)'", 2, 3, {-1.5, -1.5, -1.5, 1.5, 1.5, 1.5}},
      {"(a - meanc(a)') ./ stdc(a)'",
       2,
       3,
       {-0.7071067811865475, -0.7071067811865475, -0.7071067811865475, 0.7071067811865475,
        0.7071067811865475, 0.7071067811865475}},
  };
  for (const Expansion &e : cases) {
    Output(std::string("z = ") + e.expression + ";");
    const std::vector<double> z = Values("z", e.rows, e.cols);
    ASSERT_EQ(z.size(), e.values.size()) << e.expression;
    for (std::size_t i = 0; i < z.size(); ++i)
      EXPECT_DOUBLE_EQ(z[i], e.values[i]) << e.expression << " element " << i;
  }
}

TEST_F(Elementwise, OtherShapeMismatchesNameBothShapes) {
  const struct {
    const char *expression;
    const char *shapes;
  } cases[] = {
      {"a + {1 2}", "2x3 + 1x2"},         {"a - {1, 2, 3}", "2x3 - 3x1"},
      {"{1 2 3} .* {1 2}", "1x3 .* 1x2"}, {"a ./ (a ~ a)", "2x3 ./ 2x6"},
      {"(a | a) .< a", "4x3 .< 2x3"},     {"{1, 2, 3} % c", "3x1 % 2x1"},
  };
  for (const auto &c : cases) {
    const RunResult r = Run(std::string("z = ") + c.expression + ";");
    EXPECT_EQ(r.error, 715) << c.expression;
    EXPECT_NE(r.errorText.find(c.shapes), std::string::npos) << r.errorText;
  }
}

}  // namespace
}  // namespace enginetest
