/*
 * Carries out the built-in functions of the interpreter. CallBuiltin picks the work by id and
 * hands it either to a helper here or to the linear algebra, statistics, distribution and system
 * code. The helpers share one pattern: view the arguments as a matrix or text, which throws under
 * the function's name when the type does not fit, fill a NewMatrix row by row, and return what
 * Finish gives. Missing values are NaN throughout. CallBuiltinResults serves the function that
 * gives two values at once.
 */
#include "builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "../hooks.h"
#include "diagnostics.h"
#include "distributions.h"
#include "lexer.h"
#include "linalg.h"
#include "printing.h"
#include "statistics.h"
#include "summation.h"
#include "system.h"

namespace mtengrt {
namespace interp {
namespace {

// Upper limit for the dimensions a program asks for, so that they fit the int that NewMatrix
// takes.
const int kMaxDim = INT32_MAX;

// Applies f to each element and keeps the shape. A scalar is answered directly, without building a
// matrix, and the result is a scalar again.
template <typename F>
Val Map(const Val &x, const char *what, F f) {
  if (x.isNum()) return Val(f(x.num));
  const MatView m = Matrix(x, what);
  NewMatrix out(m.rows, m.cols);
  for (std::size_t i = 0; i < m.size(); ++i) out.data()[i] = f(m.data[i]);
  return out.Finish();
}

// A column function: f(column values, count) for each column.
template <typename F>
Val Columns(const Val &x, const char *what, F f) {
  const MatView m = Matrix(x, what);
  // The result is a column vector with one row per column of x; with no columns it is 0 by 0
  // rather than 0 by 1.
  NewMatrix out(m.cols, m.cols > 0 ? 1 : 0);
  std::vector<double> column(static_cast<std::size_t>(m.rows));
  for (int c = 0; c < m.cols; ++c) {
    // Elements are stored row by row, so a column is gathered into a contiguous buffer before f
    // sees it. The buffer is reused for the next column, so f must not keep the pointer.
    for (int r = 0; r < m.rows; ++r)
      column[static_cast<std::size_t>(r)] = m.data[static_cast<std::size_t>(r) * m.cols + c];
    out.data()[c] = f(column.data(), m.rows);
  }
  return out.Finish();
}

Val Constant(const Val *args, double value, const char *what) {
  const int rows = Integer(args[0], what, 0, kMaxDim);
  const int cols = Integer(args[1], what, 0, kMaxDim);
  NewMatrix out(rows, cols);
  // The cast comes before the product, which could overflow an int.
  std::fill(out.data(), out.data() + static_cast<std::size_t>(rows) * cols, value);
  return out.Finish();
}

// Refills the elements into a new shape in row order, starting again from the first when they run
// out and dropping those left over. The elements 1 2 3 made 2 by 2 give 1 2 in the first row and 3
// 1 in the second.
Val Reshape(const Val *args) {
  const int rows = Integer(args[1], "reshape", 0, kMaxDim);
  const int cols = Integer(args[2], "reshape", 0, kMaxDim);
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  if (IsText(args[0])) {
    const TextView t = Text(args[0], "reshape");
    // An empty source can only become an empty result; otherwise the modulo below would divide by
    // zero.
    if (t.size() == 0 && count > 0) ThrowWhat(kBadArgument, "reshape of an empty string array");
    // Comes before the reserve, so the count is checked before memory is requested for it.
    CheckElements(count);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t length;
      const char *s = t.At(i % t.size(), length);
      texts.emplace_back(s, length);
    }
    return MakeStringArray(rows, cols, texts);
  }
  const MatView m = Matrix(args[0], "reshape");
  if (m.size() == 0 && count > 0) ThrowWhat(kBadArgument, "reshape of an empty matrix");
  NewMatrix out(rows, cols);
  // With a source of three elements, i = 3 wraps to element 0. When count is 0 the loop body, and
  // so the modulo, is never reached.
  for (std::size_t i = 0; i < count; ++i) out.data()[i] = m.data[i % m.size()];
  return out.Finish();
}

// Text is tried first because Matrix is meant for numeric values; both kinds answer with a plain
// number.
Val Dimension(const Val &x, bool wantRows) {
  if (IsText(x)) {
    const TextView t = Text(x, "rows");
    return Val(static_cast<double>(wantRows ? t.rows : t.cols));
  }
  const MatView m = Matrix(x, wantRows ? "rows" : "cols");
  return Val(static_cast<double>(wantRows ? m.rows : m.cols));
}

Val Seqa(const Val *args) {
  const double start = Scalar(args[0], "seqa");
  const double step = Scalar(args[1], "seqa");
  const int n = Integer(args[2], "seqa", 0, kMaxDim);
  NewMatrix out(n, n > 0 ? 1 : 0);
  // Each element is computed from its index instead of from the one before, so rounding errors do
  // not pile up. Start 1, step 0.5 and n 3 give 1, 1.5, 2.
  for (int i = 0; i < n; ++i) out.data()[i] = start + i * step;
  return out.Finish();
}

// Stacks the columns below each other. Storage is by row, so the loops run over columns outside
// and rows inside: rows 1 2 3 and 4 5 6 come out as 1 4 2 5 3 6.
Val Vec(const Val &x) {
  const MatView m = Matrix(x, "vec");
  NewMatrix out(static_cast<int>(m.size()), m.size() > 0 ? 1 : 0);
  std::size_t k = 0;
  for (int c = 0; c < m.cols; ++c) {
    for (int r = 0; r < m.rows; ++r)
      out.data()[k++] = m.data[static_cast<std::size_t>(r) * m.cols + c];
  }
  return out.Finish();
}

Val Diag(const Val &x) {
  const MatView m = Matrix(x, "diag");
  // A matrix need not be square; the shorter side sets the length. For 2 by 3 the offsets read are
  // 0 and 1 * 3 + 1 = 4.
  const int n = std::min(m.rows, m.cols);
  NewMatrix out(n, n > 0 ? 1 : 0);
  for (int i = 0; i < n; ++i) out.data()[i] = m.data[static_cast<std::size_t>(i) * m.cols + i];
  return out.Finish();
}

Val Cumsumc(const Val &x) {
  const MatView m = Matrix(x, "cumsumc");
  NewMatrix out(m.rows, m.cols);
  for (int c = 0; c < m.cols; ++c) {
    // Created anew for each column, so neither the total nor its correction carries over to the
    // next.
    CompensatedSum sum;
    for (int r = 0; r < m.rows; ++r) {
      const std::size_t i = static_cast<std::size_t>(r) * m.cols + c;
      sum.Add(m.data[i]);
      out.data()[i] = sum.Value();
    }
  }
  return out.Finish();
}

// Sorts whole rows by one column. Row numbers are sorted first and the rows copied once at the
// end, so the source, which the comparison reads, stays unchanged meanwhile.
Val Sortc(const Val *args) {
  const MatView m = Matrix(args[0], "sortc");
  // The column is counted from 1. The max keeps the range valid for a matrix without columns,
  // which the next line returns as it is.
  const int column = Integer(args[1], "sortc column", 1, std::max(1, m.cols));
  if (m.cols == 0) return args[0];
  std::vector<int> order(static_cast<std::size_t>(m.rows));
  std::iota(order.begin(), order.end(), 0);
  const std::size_t c = static_cast<std::size_t>(column - 1);
  auto key = [&](int r) { return m.data[static_cast<std::size_t>(r) * m.cols + c]; };
  // Missing values sort first; the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    // NaN needs its own cases: compared with a plain less-than it would seem equal to every
    // number, and the ordering std::stable_sort requires would be lost. Two missing values count
    // as equal and keep their order.
    const double x = key(a), y = key(b);
    if (std::isnan(x)) return !std::isnan(y);
    if (std::isnan(y)) return false;
    return x < y;
  });
  NewMatrix out(m.rows, m.cols);
  for (int r = 0; r < m.rows; ++r) {
    std::memcpy(out.data() + static_cast<std::size_t>(r) * m.cols,
                m.data + static_cast<std::size_t>(order[static_cast<std::size_t>(r)]) * m.cols,
                static_cast<std::size_t>(m.cols) * sizeof(double));
  }
  return out.Finish();
}

Val Miss(const Val *args, bool toMissing) {
  const double v = Scalar(args[1], toMissing ? "miss" : "missrv");
  const double missing = Missing();
  // A v that is itself NaN equals nothing, so miss then leaves the values as they are. The other
  // direction must use isnan for the same reason.
  if (toMissing) return Map(args[0], "miss", [&](double x) { return x == v ? missing : x; });
  return Map(args[0], "missrv", [&](double x) { return std::isnan(x) ? v : x; });
}

// One answer for the whole matrix, not one per element: 1 as soon as a missing value is found, 0
// for none, also when the matrix is empty.
Val IsMiss(const Val &x) {
  const MatView m = Matrix(x, "ismiss");
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (std::isnan(m.data[i])) return Val(1.0);
  }
  return Val(0.0);
}

// Skips blanks and takes the sign itself, then lets ParseNumber read the rest: " -12" gives sign
// -1 and 12, so -12. Text where no number starts gives a missing value, not an error. What follows
// the number is not looked at.
double ParseLeadingNumber(const char *s, std::size_t length) {
  std::size_t i = 0;
  while (i < length && (s[i] == ' ' || s[i] == '\t')) ++i;
  double sign = 1;
  if (i < length && (s[i] == '-' || s[i] == '+')) {
    sign = s[i] == '-' ? -1 : 1;
    ++i;
  }
  double value;
  if (ParseNumber(s + i, length - i, value) == 0) return Missing();
  return sign * value;
}

Val Stof(const Val &x) {
  const TextView t = Text(x, "stof");
  NewMatrix out(t.rows, t.cols);
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::size_t length;
    const char *s = t.At(i, length);
    out.data()[i] = ParseLeadingNumber(s, length);
  }
  return out.Finish();
}

Val Strlen(const Val &x) {
  const TextView t = Text(x, "strlen");
  NewMatrix out(t.rows, t.cols);
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::size_t length;
    // Called for the length alone, which is in bytes, not characters.
    t.At(i, length);
    out.data()[i] = static_cast<double>(length);
  }
  return out.Finish();
}

Val ChangeCase(const Val &x, bool upper) {
  const TextView t = Text(x, upper ? "upper" : "lower");
  std::vector<std::string> texts;
  texts.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::size_t length;
    const char *s = t.At(i, length);
    std::string text(s, length);
    for (char &c : text) {
      // Just the ASCII letters change, whatever the locale; other bytes, including those of
      // multi-byte characters, are kept.
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    texts.push_back(std::move(text));
  }
  // A single string must stay a string and not become a 1 by 1 string array, which StringOf would
  // refuse.
  if (x.value().type() == SymbolType::kString) return MakeString(texts[0]);
  return MakeStringArray(t.rows, t.cols, texts);
}

// Accepts a string proper; a string array is refused even when it has one element. The stored size
// counts the terminator, hence the 1 taken off.
std::string StringOf(const Val &x, const char *what) {
  if (!IsText(x) || x.value().type() != SymbolType::kString)
    ThrowWhat(kTypeMismatch, std::string(what) + " needs a string");
  return std::string(x.value().string().text,
                     static_cast<std::size_t>(x.value().string().size - 1));
}

// Draws from the generator passed in, so each call moves its state on and the order of calls
// decides the numbers a program sees.
Val Random(const Val *args, RandomGenerator &random, bool normal) {
  const int rows = Integer(args[0], normal ? "rndn" : "rndu", 0, kMaxDim);
  const int cols = Integer(args[1], normal ? "rndn" : "rndu", 0, kMaxDim);
  NewMatrix out(rows, cols);
  const std::size_t n = static_cast<std::size_t>(rows) * cols;
  if (normal) {
    random.Normal(out.data(), n);
  } else {
    random.Uniform(out.data(), n);
  }
  return out.Finish();
}

// CallInputHook gives 0 when no hook is installed and throws when a stop is requested, so no
// engine lock may be held here.
Val Key(bool blocking) {
  // Read once: the hook may be replaced by this thread only, but taking a
  // copy keeps the call simple to follow.
  const GAUSS_InputHook hook =
      blocking ? CurrentHooks().inputCharBlocking : CurrentHooks().inputChar;
  return Val(static_cast<double>(CallInputHook(hook)));
}

}  // namespace

// The cases read fixed argument positions and ignore the count, so the caller must already have
// checked it against the limits in InfoOf. An id without a case, kEighv among them, ends in the
// internal error.
Val CallBuiltin(Builtin id, const Val *a, int /*count*/, RandomGenerator &random) {
  switch (id) {
    case kRows:
      return Dimension(a[0], true);
    case kCols:
      return Dimension(a[0], false);
    case kReshape:
      return Reshape(a);
    case kZeros:
      return Constant(a, 0.0, "zeros");
    case kOnes:
      return Constant(a, 1.0, "ones");
    case kEye: {
      const int n = Integer(a[0], "eye", 0, kMaxDim);
      NewMatrix out(n, n);
      std::fill(out.data(), out.data() + static_cast<std::size_t>(n) * n, 0.0);
      // The diagonal offsets for n = 3 are 0, 4 and 8.
      for (int i = 0; i < n; ++i) out.data()[static_cast<std::size_t>(i) * n + i] = 1.0;
      return out.Finish();
    }
    case kSeqa:
      return Seqa(a);
    case kVec:
      return Vec(a[0]);
    case kDiag:
      return Diag(a[0]);
    case kSumc:
      return Columns(a[0], "sumc", [](const double *x, int n) {
        return AccurateSum(x, static_cast<std::size_t>(n));
      });
    case kProdc:
      return Columns(a[0], "prodc", [](const double *x, int n) {
        // Starting from 1 makes the product of no values 1; a missing value makes the whole
        // product missing.
        double p = 1;
        for (int i = 0; i < n; ++i) p *= x[i];
        return p;
      });
    case kMeanc:
      return Columns(a[0], "meanc", [](const double *x, int n) {
        return n > 0 ? AccurateMean(x, static_cast<std::size_t>(n)) : std::nan("");
      });
    case kMaxc:
    case kMinc: {
      const bool max = id == kMaxc;
      return Columns(a[0], max ? "maxc" : "minc", [max](const double *x, int n) {
        // NaN stands for nothing found yet. The first value that is not missing replaces it, and
        // later ones must beat it: NaN, 3, 1 gives 3 for maxc and 1 for minc. A column of missing
        // values alone stays missing.
        double best = std::nan("");
        for (int i = 0; i < n; ++i) {
          if (std::isnan(x[i])) continue;
          if (std::isnan(best) || (max ? x[i] > best : x[i] < best)) best = x[i];
        }
        return best;
      });
    }
    case kCumsumc:
      return Cumsumc(a[0]);
    case kStdc:
      return Columns(a[0], "stdc", [](const double *x, int n) {
        // Answered before the mean is taken of no values. The divisor below is n - 1, as for a
        // sample.
        if (n == 0) return std::nan("");
        const std::size_t count = static_cast<std::size_t>(n);
        const double mean = AccurateMean(x, count);
        return std::sqrt(CentredCrossProduct(x, mean, x, mean, count, 1) / (n - 1));
      });
    case kSortc:
      return Sortc(a);
    case kInv:
      return Inverse(Matrix(a[0], "inv"));
    case kInvpd:
      return InversePd(Matrix(a[0], "invpd"));
    case kDet:
      return Val(Determinant(Matrix(a[0], "det")));
    case kChol:
      return Cholesky(Matrix(a[0], "chol"));
    case kSolpd:
      return SolvePd(Matrix(a[0], "solpd"), Matrix(a[1], "solpd"));
    case kOlsqr:
      return LeastSquares(Matrix(a[0], "olsqr"), Matrix(a[1], "olsqr"));
    case kSqrt:
      // Outside its domain the C library function returns NaN, so the root of -1 becomes a missing
      // value and the run goes on. The logarithms below treat negative values likewise.
      return Map(a[0], "sqrt", [](double x) { return std::sqrt(x); });
    case kExp:
      return Map(a[0], "exp", [](double x) { return std::exp(x); });
    case kLn:
      return Map(a[0], "ln", [](double x) { return std::log(x); });
    case kLog:
      return Map(a[0], "log", [](double x) { return std::log10(x); });
    case kAbs:
      return Map(a[0], "abs", [](double x) { return std::fabs(x); });
    case kRound:
      // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
      return Map(a[0], "round", [](double x) { return std::round(x); });
    case kFloor:
      return Map(a[0], "floor", [](double x) { return std::floor(x); });
    case kCeil:
      return Map(a[0], "ceil", [](double x) { return std::ceil(x); });
    case kTrunc:
      return Map(a[0], "trunc", [](double x) { return std::trunc(x); });
    case kMiss:
      return Miss(a, true);
    case kMissrv:
      return Miss(a, false);
    case kIsmiss:
      return IsMiss(a[0]);
    case kFtos:
      // C++ leaves the order of evaluating these arguments open, so with several bad ones it is
      // not fixed which error is reported.
      return MakeString(FormatWithC(Scalar(a[0], "ftos"), StringOf(a[1], "ftos"),
                                    Scalar(a[2], "ftos"), Scalar(a[3], "ftos")));
    case kStof:
      return Stof(a[0]);
    case kStrlen:
      return Strlen(a[0]);
    case kLower:
      return ChangeCase(a[0], false);
    case kUpper:
      return ChangeCase(a[0], true);
    case kEnvget:
      return MakeString(EnvGet(StringOf(a[0], "envget")));
    case kKey:
      return Key(false);
    case kKeyw:
      return Key(true);
    case kRndu:
      return Random(a, random, false);
    case kRndn:
      return Random(a, random, true);
    case kCdfn:
      return NormalCdf(a[0], false);
    case kCdfnc:
      return NormalCdf(a[0], true);
    case kCdftc:
      return StudentUpperTail(a[0], a[1]);
    case kCdfchic:
      return ChiSquareUpperTail(a[0], a[1]);
    case kCdffc:
      return FUpperTail(a[0], a[1], a[2]);
    case kEigh:
      return SymmetricEigenvalues(Matrix(a[0], "eigh"));
    case kSvd:
      return SingularValues(Matrix(a[0], "svd"));
    case kRank:
      return Val(static_cast<double>(Rank(Matrix(a[0], "rank"))));
    case kMedian:
      return Median(a[0]);
    case kQuantile:
      return Quantiles(a[0], a[1]);
    case kCorrx:
      return Covariance(a[0], true);
    case kVcx:
      return Covariance(a[0], false);
    case kSelif:
      return SelectRows(a[0], a[1], true);
    case kDelif:
      return SelectRows(a[0], a[1], false);
    case kPackr:
      return PackRows(a[0]);
    case kRev:
      return ReverseRows(a[0]);
    case kUnique:
      return Unique(a[0]);
    case kCumprodc:
      return CumulativeProducts(a[0]);
    case kSumr:
      return RowSums(a[0]);
    case kTrimr:
      return TrimRows(a[0], a[1], a[2]);
    default:
      Throw(kInternalError, "Unknown built-in function");
  }
}

// Results must point to room for as many values as InfoOf gives for the id, which is 2 for eighv.
// Functions with one result go through CallBuiltin and are an internal error here.
void CallBuiltinResults(Builtin id, const Val *args, int count, Val *results) {
  (void)count;
  switch (id) {
    case kEighv:
      SymmetricEigenpairs(Matrix(args[0], "eighv"), results[0], results[1]);
      return;
    default:
      Throw(kInternalError, "Not a built-in function with several results");
  }
}

}  // namespace interp
}  // namespace mtengrt
