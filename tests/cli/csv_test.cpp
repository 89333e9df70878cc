// The CSV reader and writer of vantrel, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "csv_input.h"
#include "csv_output.h"

namespace {

// Handed to the reader as the value to store for a missing field. NaN is unequal even to itself,
// so the tests below check it with isnan and not with EXPECT_EQ.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// One text the reader must accept. `rows` leaves out the header row, and `values` runs row by row.
struct Accepted {
  const char *text;
  bool header;
  int rows, cols;
  std::vector<double> values;  // NaN: missing
};

TEST(CsvInput, AcceptsWhatSpreadsheetsWrite) {
  const double M = kMissing;
  // The text after a byte order mark is a literal of its own where it starts with a hex digit,
  // since "\xBF1" would be read as one longer escape. A blank line in a one-column file is a row
  // with a missing value: "1\n\n3\n" has three rows.
  const Accepted cases[] = {
      {"1,2\n3,4\n", false, 2, 2, {1, 2, 3, 4}},
      {"1,2\r\n3,4\r\n", false, 2, 2, {1, 2, 3, 4}},
      {"\xEF\xBB\xBF"
       "1,2\n",
       false,
       1,
       2,
       {1, 2}},
      {"1;2.5\n-3;4e2\n", false, 2, 2, {1, 2.5, -3, 400}},
      {"1\t2\n3\t4", false, 2, 2, {1, 2, 3, 4}},
      {"x,y\n1,2\n", true, 1, 2, {1, 2}},
      {"\xEF\xBB\xBF"
       "a;b\r\n1;2\r\n",
       true,
       1,
       2,
       {1, 2}},
      {"1,,3\n.,5, . \n", false, 2, 3, {1, M, 3, M, 5, M}},
      {" 1 , +2 ,\"3\"\n", false, 1, 3, {1, 2, 3}},
      {"1\n\n3\n", false, 3, 1, {1, M, 3}},
      {".5,5.,-0.0,1E-3\n", false, 1, 4, {0.5, 5, -0.0, 0.001}},
      {"0.1,4.9e-324\n", false, 1, 2, {0.1, 4.9e-324}},
  };
  for (const Accepted &c : cases) {
    cli::CsvMatrix matrix;
    std::string error;
    ASSERT_TRUE(cli::ParseCsv("m.csv", c.text, c.header, kMissing, &matrix, &error))
        << c.text << ": " << error;
    EXPECT_EQ(matrix.rows, c.rows) << c.text;
    EXPECT_EQ(matrix.cols, c.cols) << c.text;
    // Must stop the test on a mismatch, because the loop indexes both vectors by the expected
    // size.
    ASSERT_EQ(matrix.values.size(), c.values.size()) << c.text;
    for (size_t i = 0; i < c.values.size(); ++i) {
      if (std::isnan(c.values[i])) {
        EXPECT_TRUE(std::isnan(matrix.values[i])) << c.text << " value " << i;
      } else {
        EXPECT_EQ(matrix.values[i], c.values[i]) << c.text << " value " << i;
        // -0.0 equals 0.0 in a comparison, so only the sign bit shows that "-0.0" kept its sign.
        EXPECT_EQ(std::signbit(matrix.values[i]), std::signbit(c.values[i])) << c.text;
      }
    }
  }
}

TEST(CsvInput, SaysWhatIsWrongAndWhere) {
  // Positions are line:column, both from 1, and a byte order mark takes up no column. The first
  // line settles the separator: after "1;2" the field '1,5' is one bad value. A short row is
  // reported just past its end, a long one at its first extra value, so '55' in "3,4,55" is at
  // column 5. With two columns a blank line is a short row, not a missing value.
  const struct {
    const char *text;
    bool header;
    const char *message;
  } cases[] = {
      {"1,2\n3,0x10\n", false, "m.csv:2:3: not a decimal number, found '0x10'"},
      {"inf\n", false, "m.csv:1:1: not a decimal number, found 'inf'"},
      {"1,nan\n", false, "m.csv:1:3: not a decimal number, found 'nan'"},
      {"1;2\n1,5;2\n", false, "m.csv:2:1: not a decimal number, found '1,5'"},
      {"1e,2\n", false, "m.csv:1:1: not a decimal number, found '1e'"},
      {"1,2 3\n", false, "m.csv:1:3: not a decimal number, found '2 3'"},
      {"x,y\n1,2\n", false, "m.csv:1:1: not a decimal number, found 'x'"},
      {"\xEF\xBB\xBF"
       "1,-\n",
       false, "m.csv:1:3: not a decimal number, found '-'"},
      {"1,2\n3\n", false, "m.csv:2:2: row has 1 value, the first row 2 values, found '3'"},
      {"1,2\r\n3,4,55\r\n", false,
       "m.csv:2:5: row has 3 values, the first row 2 values, found '55'"},
      {"1,2\n\n", false, "m.csv:2:1: row has 1 value, the first row 2 values, found ''"},
      {"1,1e999\n", false, "m.csv:1:3: number out of range, found '1e999'"},
      {"1,\"2\n", false, "m.csv:1:3: unterminated quoted value, found '\"2'"},
      {"1,\"2\"x\n", false, "m.csv:1:6: text after a quoted value, found 'x'"},
      {"", false, "m.csv:1:1: no rows of values, found ''"},
      {"a,b\n", true, "m.csv:2:1: no rows of values, found ''"},
  };
  for (const auto &c : cases) {
    cli::CsvMatrix matrix;
    std::string error;
    EXPECT_FALSE(cli::ParseCsv("m.csv", c.text, c.header, kMissing, &matrix, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(CsvOutput, TheShortestTextThatReadsBackToTheSameDouble) {
  // 5e-324 is the smallest positive double; the reader's test spells the same value 4.9e-324.
  const struct {
    double value;
    const char *text;
  } cases[] = {{-0.025, "-0.025"}, {0.1, "0.1"},      {1.0 / 3, "0.3333333333333333"},
               {100, "100"},       {1e300, "1e+300"}, {-0.0, "-0"},
               {5e-324, "5e-324"}, {kMissing, ""}};
  for (const auto &c : cases) EXPECT_EQ(cli::FormatNumber(c.value), c.text) << c.text;
  // Read back by the reader, every written value is the same double.
  const std::vector<double> values = {0.1 + 0.2, 1e-310,   123456789.123456789,
                                      -2.5e-17,  kMissing, 6.02214076e23};
  std::string csv = cli::MatrixCsv(2, 3, values);
  cli::CsvMatrix matrix;
  std::string error;
  ASSERT_TRUE(cli::ParseCsv("r.csv", csv, false, kMissing, &matrix, &error)) << error;
  // Guards the indexing in the loop below.
  ASSERT_EQ(matrix.values.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(matrix.values[i]));
    } else {
      EXPECT_EQ(matrix.values[i], values[i]) << csv;
    }
  }
}

TEST(CsvOutput, TextsAreQuotedWhenTheyWouldNotReadBackAsOneField) {
  // A comma, a quote or a leading blank each bring on quotes, and a quote inside is doubled: say
  // "hi" becomes "say ""hi""". A plain text stays bare.
  EXPECT_EQ(cli::TextsCsv(2, 2, {"plain", "a,b", "say \"hi\"", " x"}),
            "plain,\"a,b\"\n\"say \"\"hi\"\"\",\" x\"\n");
  EXPECT_EQ(cli::QuoteField("two\nlines"), "\"two\nlines\"");
  // An empty text gets no quotes, so it looks the same as a missing number.
  EXPECT_EQ(cli::QuoteField(""), "");
}

}  // namespace
