// The NIST StRD linear regression sets of nist/ (format in
// nist/SOURCES.txt), read into a response and a design matrix.
#ifndef VANTREL_TESTS_ENGINE_NIST_DATA_H
#define VANTREL_TESTS_ENGINE_NIST_DATA_H

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

struct NistSet {
  std::vector<double> certified;
  std::vector<double> y;
  std::vector<double> x;  // row-major design matrix
  int rows = 0;
  int cols = 0;
};

// Log relative error (digits that agree); against a certified 0 the
// absolute error counts.
inline double Lre(double actual, double expected) {
  const double error =
      expected == 0 ? std::fabs(actual) : std::fabs(actual - expected) / std::fabs(expected);
  return error == 0 ? 16 : std::min(16.0, -std::log10(error));
}

// Correctly rounded on every build (the C runtime's strtod is not on all).
inline std::vector<double> Numbers(const std::string &text) {
  std::vector<double> numbers;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    double v = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    if (r.ec != std::errc()) ADD_FAILURE() << "not a number: " << token;
    numbers.push_back(v);
  }
  return numbers;
}

inline std::string After(const std::string &line, const char *label) {
  return line.rfind(label, 0) == 0 ? line.substr(std::string(label).size()) : std::string();
}

// A set's file (format in nist/SOURCES.txt). A polynomial model gets the
// columns 1, x, x^2, ... by repeated multiplication in double; Longley its
// six columns after a column of ones.
inline NistSet ReadNist(const std::string &name) {
  std::ifstream in(std::string(NIST_DIR) + "/" + name + ".txt");
  EXPECT_TRUE(in) << name;
  NistSet set;
  int degree = 0;
  bool intercept = true, inData = false;
  std::string line;
  while (std::getline(in, line)) {
    if (inData) {
      const std::vector<double> row = Numbers(line);
      if (row.empty()) continue;
      set.y.push_back(row[0]);
      std::vector<double> columns;
      if (intercept) columns.push_back(1.0);
      if (degree > 0) {
        double power = row[1];
        for (int k = 1; k <= degree; ++k, power *= row[1]) columns.push_back(power);
      } else {
        for (std::size_t j = 1; j < row.size(); ++j) columns.push_back(row[j]);
      }
      set.cols = static_cast<int>(columns.size());
      set.x.insert(set.x.end(), columns.begin(), columns.end());
      ++set.rows;
    }
    if (!After(line, "certified_B:").empty()) set.certified = Numbers(After(line, "certified_B:"));
    if (!After(line, "degree:").empty())
      degree = static_cast<int>(Numbers(After(line, "degree:"))[0]);
    if (line.rfind("intercept: no", 0) == 0) intercept = false;
    if (line.rfind("data:", 0) == 0) inData = true;
  }
  return set;
}

}  // namespace enginetest

#endif  // VANTREL_TESTS_ENGINE_NIST_DATA_H
