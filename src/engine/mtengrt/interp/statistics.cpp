/*
 * Computes statistics and row selections on matrices stored row by row. The functions take a
 * matrix view of their argument, check its shape, fill a NewMatrix and return what its Finish
 * gives. The row selectors first collect row numbers and leave the copying to CopyRows, which also
 * decides what an empty selection yields. Median and quantiles share a pair of helpers that sort
 * one column and interpolate in it. Missing values are NaN here, so they have to be set apart
 * before anything is sorted or compared.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "diagnostics.h"
#include "summation.h"

namespace mtengrt {
namespace interp {
namespace {

// Both factors are widened before multiplying, so the offset of an element in a large matrix
// doesn't overflow int.
std::size_t Index(int r, int cols, int c) {
  return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
}

// Copies the listed rows in the order given, which is how ReverseRows can use it. An empty list
// gives a missing scalar, so callers that want an empty matrix must return before calling.
Val CopyRows(const MatView &m, const std::vector<int> &rows) {
  if (rows.empty()) return Val(Missing());
  NewMatrix out(static_cast<int>(rows.size()), m.cols);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(out.data() + i * static_cast<std::size_t>(m.cols),
                m.data + Index(rows[i], m.cols, 0),
                static_cast<std::size_t>(m.cols) * sizeof(double));
  }
  return out.Finish();
}

// The column's values sorted; a missing value makes the statistic missing.
bool SortedColumn(const MatView &m, int c, std::vector<double> &column) {
  column.resize(static_cast<std::size_t>(m.rows));
  for (int r = 0; r < m.rows; ++r) {
    column[static_cast<std::size_t>(r)] = m.data[Index(r, m.cols, c)];
    // Returns before the sort, since NaN has no place in the ordering std::sort requires. `column`
    // is then only partly filled and must not be used.
    if (std::isnan(column[static_cast<std::size_t>(r)])) return false;
  }
  std::sort(column.begin(), column.end());
  return true;
}

// Requires at least one value, as `size() - 1` would wrap round at zero. For 1, 2, 3, 4 and p =
// 0.5 the position is 1.5, so the result is 2 + 0.5 * (3 - 2) = 2.5.
double QuantileOfSorted(const std::vector<double> &sorted, double p) {
  const double position = p * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(std::floor(position));
  const double fraction = position - static_cast<double>(below);
  // At p = 1 the position is the last element, which has no neighbour above to interpolate with.
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

}  // namespace

Val Covariance(const Val &x, bool correlation) {
  const char *what = correlation ? "corrx" : "vcx";
  const MatView m = Matrix(x, what);
  if (m.rows < 2) ThrowWhat(kBadArgument, std::string(what) + " needs at least 2 rows");
  const std::size_t n = static_cast<std::size_t>(m.rows);
  const std::size_t step = static_cast<std::size_t>(m.cols);
  std::vector<double> means(step);
  // Column c starts at `m.data + c` and its values lie `step` apart.
  for (std::size_t c = 0; c < step; ++c) means[c] = AccurateMean(m.data + c, n, step);
  NewMatrix out(m.cols, m.cols);
  double *o = out.data();
  for (std::size_t i = 0; i < step; ++i) {
    // Only the lower triangle is computed and then mirrored, so the result is exactly symmetric.
    for (std::size_t j = 0; j <= i; ++j) {
      const double v = CentredCrossProduct(m.data + i, means[i], m.data + j, means[j], n, step) /
                       static_cast<double>(n - 1);
      o[i * step + j] = o[j * step + i] = v;
    }
  }
  if (correlation) {
    std::vector<double> sd(step);
    // The deviations are taken from the diagonal before the next loop overwrites it with ones.
    for (std::size_t i = 0; i < step; ++i) sd[i] = std::sqrt(o[i * step + i]);
    for (std::size_t i = 0; i < step; ++i) {
      for (std::size_t j = 0; j < step; ++j)
        o[i * step + j] = i == j ? 1.0 : o[i * step + j] / (sd[i] * sd[j]);
    }
    // A constant column has no correlation.
    for (std::size_t i = 0; i < step; ++i) {
      // A missing value in a column makes its deviation NaN, so it's treated the same way. This
      // runs after the division so that it also replaces the 1 on the diagonal.
      if (sd[i] == 0 || std::isnan(sd[i])) {
        for (std::size_t j = 0; j < step; ++j) o[i * step + j] = o[j * step + i] = Missing();
      }
    }
  }
  return out.Finish();
}

Val SelectRows(const Val &x, const Val &e, bool keep) {
  const char *what = keep ? "selif" : "delif";
  const MatView m = Matrix(x, what);
  const MatView flags = Matrix(e, what);
  if (flags.cols != 1 || flags.rows != m.rows) {
    ThrowWhat(kNonconformable, std::string(what) + " needs a " + std::to_string(m.rows) +
                                   "x1 column of 0 and 1, not " + std::to_string(flags.rows) + "x" +
                                   std::to_string(flags.cols));
  }
  std::vector<int> rows;
  for (int r = 0; r < m.rows; ++r) {
    const double f = flags.data[r];
    // NaN differs from both 0 and 1, so a missing flag is refused as well.
    if (f != 0.0 && f != 1.0)
      ThrowWhat(kBadArgument, std::string(what) + " needs a column of 0 and 1");
    // With flags 1, 0, 1, `selif` takes rows 0 and 2 and `delif` takes row 1.
    if ((f == 1.0) == keep) rows.push_back(r);
  }
  return CopyRows(m, rows);
}

// One missing element drops its whole row; the remaining rows keep their order.
Val PackRows(const Val &x) {
  const MatView m = Matrix(x, "packr");
  std::vector<int> rows;
  for (int r = 0; r < m.rows; ++r) {
    bool complete = true;
    for (int c = 0; c < m.cols && complete; ++c)
      complete = !std::isnan(m.data[Index(r, m.cols, c)]);
    if (complete) rows.push_back(r);
  }
  return CopyRows(m, rows);
}

Val ReverseRows(const Val &x) {
  const MatView m = Matrix(x, "rev");
  std::vector<int> rows(static_cast<std::size_t>(m.rows));
  for (int r = 0; r < m.rows; ++r) rows[static_cast<std::size_t>(r)] = m.rows - 1 - r;
  // An empty matrix comes back as it is; without rows, CopyRows would turn it into a missing
  // scalar.
  if (m.size() == 0) return x;
  return CopyRows(m, rows);
}

// The values 3, ., 1, 3 give the column ., 1, 3.
Val Unique(const Val &x) {
  const MatView m = Matrix(x, "unique");
  if (m.rows != 1 && m.cols != 1) ThrowWhat(kNonconformable, "unique needs a row or a column");
  std::vector<double> values(m.data, m.data + m.size());
  // Moves the missing values to the front, so `missing` points at the first ordinary value and the
  // sort covers only the part that can be ordered.
  const auto missing =
      std::stable_partition(values.begin(), values.end(), [](double v) { return std::isnan(v); });
  std::sort(missing, values.end());
  std::vector<double> distinct;
  if (missing != values.begin()) distinct.push_back(Missing());
  for (auto it = missing; it != values.end(); ++it) {
    // Equal values are neighbours after sorting, so comparing with the last one kept is enough.
    if (distinct.empty() || std::isnan(distinct.back()) || *it != distinct.back())
      distinct.push_back(*it);
  }
  // An empty vector gives a 0x0 matrix.
  NewMatrix out(static_cast<int>(distinct.size()), distinct.empty() ? 0 : 1);
  std::copy(distinct.begin(), distinct.end(), out.data());
  return out.Finish();
}

// Each column runs on its own: 2, 3, 4 gives 2, 6, 24. A missing value makes the rest of its
// column missing.
Val CumulativeProducts(const Val &x) {
  const MatView m = Matrix(x, "cumprodc");
  NewMatrix out(m.rows, m.cols);
  for (int c = 0; c < m.cols; ++c) {
    double product = 1;
    for (int r = 0; r < m.rows; ++r) {
      product *= m.data[Index(r, m.cols, c)];
      out.data()[Index(r, m.cols, c)] = product;
    }
  }
  return out.Finish();
}

Val RowSums(const Val &x) {
  const MatView m = Matrix(x, "sumr");
  NewMatrix out(m.rows, m.rows > 0 ? 1 : 0);
  // The elements of a row are adjacent, so the default stride of 1 applies.
  for (int r = 0; r < m.rows; ++r)
    out.data()[r] = AccurateSum(m.data + Index(r, m.cols, 0), static_cast<std::size_t>(m.cols));
  return out.Finish();
}

Val TrimRows(const Val &x, const Val &top, const Val &bottom) {
  const MatView m = Matrix(x, "trimr");
  const int t = Integer(top, "trimr", 0, m.rows);
  const int b = Integer(bottom, "trimr", 0, m.rows);
  // Each count may be valid alone and still overlap the other, as 3 and 3 do with 5 rows.
  if (t + b > m.rows) {
    ThrowWhat(kBadArgument, "trimr of " + std::to_string(t) + " + " + std::to_string(b) +
                                " rows from " + std::to_string(m.rows));
  }
  // Trimming everything gives an empty matrix, not the missing scalar that CopyRows returns for no
  // rows.
  if (t + b == m.rows) {
    NewMatrix out(0, 0);
    return out.Finish();
  }
  std::vector<int> rows;
  for (int r = t; r < m.rows - b; ++r) rows.push_back(r);
  return CopyRows(m, rows);
}

// Gives a column with one median per column of x; `column` is a work buffer reused between them.
Val Median(const Val &x) {
  const MatView m = Matrix(x, "median");
  if (m.rows == 0) ThrowWhat(kBadArgument, "median of an empty matrix");
  NewMatrix out(m.cols, m.cols > 0 ? 1 : 0);
  std::vector<double> column;
  for (int c = 0; c < m.cols; ++c)
    out.data()[c] = SortedColumn(m, c, column) ? QuantileOfSorted(column, 0.5) : Missing();
  return out.Finish();
}

Val Quantiles(const Val &x, const Val &p) {
  const MatView m = Matrix(x, "quantile");
  const MatView probabilities = Matrix(p, "quantile");
  if (m.rows == 0) ThrowWhat(kBadArgument, "quantile of an empty matrix");
  if (probabilities.cols != 1 && probabilities.size() != 0)
    ThrowWhat(kNonconformable, "quantile needs a column of probabilities");
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    const double q = probabilities.data[i];
    // The negated test also refuses a missing probability.
    if (!(q >= 0 && q <= 1)) ThrowWhat(kBadArgument, "quantile needs probabilities from 0 to 1");
  }
  NewMatrix out(probabilities.rows, m.cols);
  std::vector<double> column;
  for (int c = 0; c < m.cols; ++c) {
    // Each column is sorted once and serves all probabilities; if it holds a missing value, its
    // whole result column is missing.
    const bool complete = SortedColumn(m, c, column);
    for (int i = 0; i < probabilities.rows; ++i)
      out.data()[Index(i, m.cols, c)] =
          complete ? QuantileOfSorted(column, probabilities.data[i]) : Missing();
  }
  return out.Finish();
}

}  // namespace interp
}  // namespace mtengrt
