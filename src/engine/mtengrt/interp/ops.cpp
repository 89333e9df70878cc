/*
 * Implements the interpreter's operators, indexing and indexed assignment on values that are
 * numbers, matrices, strings or string arrays. Unary and Binary choose a helper by operator. The
 * helper reads its operands through a MatView or TextView, which point into the operand instead of
 * copying it, settles the result's shape and fills a new matrix or string array. Matrix results go
 * through NewMatrix, which checks the size before it allocates and whose Finish turns a 1 x 1
 * result back into a plain number. Select and AssignSelected both rely on Offsets to turn 1-based
 * indices into row-major offsets. Shape and type errors leave by exception, and nothing is
 * returned for them.
 */
#include "ops.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "../checked_size.h"
#include "../records.h"
#include "diagnostics.h"
#include "limits.h"
#include "linalg.h"

namespace mtengrt {
namespace interp {
namespace {

std::string Shape(int rows, int cols) { return std::to_string(rows) + "x" + std::to_string(cols); }

// Does not return, so callers can go on after the call as if the shapes had been accepted.
[[noreturn]] void Nonconformable(const MatView &a, const char *op, const MatView &b) {
  ThrowWhat(kNonconformable, Shape(a.rows, a.cols) + " " + op + " " + Shape(b.rows, b.cols));
}

const char *OpName(BinaryOp op) {
  // The operator's value is the index into this table, so the texts must stand in the order of the
  // BinaryOp enumerators. A table with too few texts still compiles and leaves null pointers at
  // its end.
  static const char *const names[kBinaryOpCount] = {
      "+",  "-",   "*",   "/",  ".*", "./",  "%",   "^",  "==", "/=", "<", ">", "<=",
      ">=", ".==", "./=", ".<", ".>", ".<=", ".>=", "$+", "$|", "$~", "|", "~"};
  return names[op];
}

// The size along one dimension of an expanded result: equal sizes, or a 1
// that expands to the other's size; -1 for any other pair.
int ExpandedSize(int a, int b) {
  // Sizes 3 and 3 give 3, sizes 1 and 3 give 3, and sizes 2 and 3 give -1. A 1 against a 0 gives
  // 0, so expanding over an empty dimension leaves an empty result.
  if (a == b) return a;
  if (a == 1) return b;
  if (b == 1) return a;
  return -1;
}

// An element-wise operation whose operands differ in shape: a row (1 x c)
// or a column (r x 1) applies to every row or column of the other operand,
// and a row with a column gives the table of every pair. Each operand is
// read in place, with a step of 0 along a dimension it expands.
template <typename F>
Val Expanded(const MatView &x, const MatView &y, BinaryOp op, F f) {
  const int rows = ExpandedSize(x.rows, y.rows);
  const int cols = ExpandedSize(x.cols, y.cols);
  if (rows < 0 || cols < 0) Nonconformable(x, OpName(op), y);
  // With x of 1 x 3 and y of 2 x 1 the result is 2 x 3. xRowStep is 0, so both result rows read
  // the same x row, while yRowStep is 1 and moves y on to its next number.
  const std::size_t xRowStep = x.rows == 1 ? 0 : static_cast<std::size_t>(x.cols);
  const std::size_t yRowStep = y.rows == 1 ? 0 : static_cast<std::size_t>(y.cols);
  const bool xColumn = x.cols == 1;
  const bool yColumn = y.cols == 1;
  NewMatrix out(rows, cols);
  double *o = out.data();
  for (int r = 0; r < rows; ++r) {
    const double *xr = x.data + static_cast<std::size_t>(r) * xRowStep;
    const double *yr = y.data + static_cast<std::size_t>(r) * yRowStep;
    double *orow = o + static_cast<std::size_t>(r) * cols;
    // A one-column operand has a single number per row, so it is read once as s and must not be
    // indexed by c. The other operand then has the result's full width, or the result has one
    // column as well.
    if (xColumn) {
      const double s = xr[0];
      for (int c = 0; c < cols; ++c) orow[c] = f(s, yr[c]);
    } else if (yColumn) {
      const double s = yr[0];
      for (int c = 0; c < cols; ++c) orow[c] = f(xr[c], s);
    } else {
      for (int c = 0; c < cols; ++c) orow[c] = f(xr[c], yr[c]);
    }
  }
  return out.Finish();
}

template <typename F>
Val Elementwise(const Val &a, const Val &b, BinaryOp op, F f) {
  // Two plain numbers are combined directly, with no view and no allocation.
  if (a.isNum() && b.isNum()) return Val(f(a.num, b.num));
  const MatView x = Matrix(a, OpName(op));
  const MatView y = Matrix(b, OpName(op));
  // Equal shapes are handled in one flat loop, since both buffers have the same row-major order.
  // This also takes two 1 x 1 operands, whose result Finish turns into a number.
  if (x.rows == y.rows && x.cols == y.cols) {
    NewMatrix out(x.rows, x.cols);
    double *o = out.data();
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) o[i] = f(x.data[i], y.data[i]);
    return out.Finish();
  }
  // A scalar fits any shape, an empty one included: the loop then runs zero times and the result
  // keeps the empty shape.
  if (x.scalar()) {
    NewMatrix out(y.rows, y.cols);
    double *o = out.data();
    const double s = x.data[0];
    const std::size_t n = y.size();
    for (std::size_t i = 0; i < n; ++i) o[i] = f(s, y.data[i]);
    return out.Finish();
  }
  if (y.scalar()) {
    NewMatrix out(x.rows, x.cols);
    double *o = out.data();
    const double s = y.data[0];
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) o[i] = f(x.data[i], s);
    return out.Finish();
  }
  // What is left are two different shapes, neither of them 1 x 1. Expanded either finds a common
  // shape or throws kNonconformable.
  return Expanded(x, y, op, f);
}

// Relations: element-wise gives a 0/1 matrix, the plain form 1 when the
// relation holds for every element pair.
template <typename F>
Val Relation(const Val &a, const Val &b, BinaryOp op, bool elementwise, F f) {
  // One text operand is enough to enter this branch, and Text then throws kTypeMismatch for an
  // operand that is not text. Comparing a string with a number is therefore an error and not
  // simply unequal.
  if (IsText(a) || IsText(b)) {
    const TextView x = Text(a, OpName(op));
    const TextView y = Text(b, OpName(op));
    const bool xs = x.size() == 1;
    const bool ys = y.size() == 1;
    // Texts must have equal shapes or one side must be a single text. Unlike numeric element-wise
    // relations, a row of texts is not expanded against a column.
    if (!(x.rows == y.rows && x.cols == y.cols) && !xs && !ys) {
      ThrowWhat(kNonconformable,
                Shape(x.rows, x.cols) + " " + OpName(op) + " " + Shape(y.rows, y.cols));
    }
    const int rows = xs ? y.rows : x.rows;
    const int cols = xs ? y.cols : x.cols;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    auto compare = [&](std::size_t i) {
      std::size_t la, lb;
      const char *sa = x.At(xs ? 0 : i, la);
      const char *sb = y.At(ys ? 0 : i, lb);
      // Compares the bytes of the common length first and lets the shorter text come first on a
      // tie. For "ab" and "abc" memcmp sees two equal bytes, the lengths 2 and 3 give -1, and
      // f(-1, 0) makes "less than" true.
      const int c = std::memcmp(sa, sb, la < lb ? la : lb);
      const int order = c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
      return f(static_cast<double>(order), 0.0);
    };
    if (elementwise) {
      NewMatrix out(rows, cols);
      for (std::size_t i = 0; i < n; ++i) out.data()[i] = compare(i) ? 1.0 : 0.0;
      return out.Finish();
    }
    // The plain form stops at the first pair that fails. With no elements at all nothing fails and
    // the result is 1.
    for (std::size_t i = 0; i < n; ++i) {
      if (!compare(i)) return Val(0.0);
    }
    return Val(1.0);
  }
  // Going through Elementwise gives the dotted relations its row and column expansion, so a 1 x 3
  // against a 2 x 1 yields a 2 x 3 table. The plain form below throws for that same pair.
  if (elementwise)
    return Elementwise(a, b, op, [&](double p, double q) { return f(p, q) ? 1.0 : 0.0; });
  if (a.isNum() && b.isNum()) return Val(f(a.num, b.num) ? 1.0 : 0.0);
  const MatView x = Matrix(a, OpName(op));
  const MatView y = Matrix(b, OpName(op));
  if (!(x.rows == y.rows && x.cols == y.cols) && !x.scalar() && !y.scalar())
    Nonconformable(x, OpName(op), y);
  const std::size_t n = x.scalar() ? y.size() : x.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The relation must hold for each pair, so a plain /= is not the opposite of ==. For the rows
    // 1 2 and 1 3 both give 0: the first pair is equal and the second is not.
    if (!f(x.data[x.scalar() ? 0 : i], y.data[y.scalar() ? 0 : i])) return Val(0.0);
  }
  return Val(1.0);
}

Val Concatenate(const Val &a, const Val &b, bool vertical) {
  const char *name = vertical ? "|" : "~";
  const MatView x = Matrix(a, name);
  const MatView y = Matrix(b, name);
  // An empty operand is skipped before the shapes are compared, so a matrix can be built up from
  // an empty one whatever the other operand's size is.
  if (x.size() == 0) return b;
  if (y.size() == 0) return a;
  if (vertical) {
    if (x.cols != y.cols) Nonconformable(x, name, y);
    // The row counts are added as size_t and then narrowed by CheckedInt, because the sum of two
    // ints could overflow an int.
    NewMatrix out(static_cast<int>(CheckedInt(static_cast<std::size_t>(x.rows) + y.rows)), x.cols);
    // Storage is row-major, so stacking puts the whole of y behind the whole of x.
    std::memcpy(out.data(), x.data, x.size() * sizeof(double));
    std::memcpy(out.data() + x.size(), y.data, y.size() * sizeof(double));
    return out.Finish();
  }
  if (x.rows != y.rows) Nonconformable(x, name, y);
  const int cols = CheckedInt(static_cast<std::size_t>(x.cols) + y.cols);
  NewMatrix out(x.rows, cols);
  for (int r = 0; r < x.rows; ++r) {
    // Side by side, the rows of x and y have to be interleaved. For a 2 x 1 and a 2 x 2 operand,
    // cols is 3 and the second result row starts at offset 3, with one number from x followed by
    // two from y.
    double *row = out.data() + static_cast<std::size_t>(r) * cols;
    std::memcpy(row, x.data + static_cast<std::size_t>(r) * x.cols, x.cols * sizeof(double));
    std::memcpy(row + x.cols, y.data + static_cast<std::size_t>(r) * y.cols,
                y.cols * sizeof(double));
  }
  return out.Finish();
}

// Copies the elements into owned strings, so that they can be changed or rearranged while the
// value they came from stays as it is.
std::vector<std::string> Texts(const TextView &t) {
  std::vector<std::string> texts;
  texts.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::size_t length;
    const char *s = t.At(i, length);
    texts.emplace_back(s, length);
  }
  return texts;
}

Val TextConcatenate(const Val &a, const Val &b, BinaryOp op) {
  const TextView x = Text(a, OpName(op));
  const TextView y = Text(b, OpName(op));
  // $+ joins texts pair by pair. Two strings give a string, while a string array on either side
  // gives a string array, even for a single element.
  if (op == kStrCat) {
    const bool bothStrings =
        a.value().type() == SymbolType::kString && b.value().type() == SymbolType::kString;
    std::size_t la, lb;
    if (bothStrings) {
      const char *sa = x.At(0, la);
      const char *sb = y.At(0, lb);
      // The joined length is checked before the text is built, so an oversized result costs no
      // memory.
      CheckElements(static_cast<std::uint64_t>(la) + lb);
      std::string joined(sa, la);
      joined.append(sb, lb);
      return MakeString(joined);
    }
    const bool xs = x.size() == 1;
    const bool ys = y.size() == 1;
    if (!(x.rows == y.rows && x.cols == y.cols) && !xs && !ys) {
      ThrowWhat(kNonconformable, Shape(x.rows, x.cols) + " $+ " + Shape(y.rows, y.cols));
    }
    const int rows = xs ? y.rows : x.rows;
    const int cols = xs ? y.cols : x.cols;
    std::vector<std::string> texts;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // A single text is repeated for each of the n results, so its bytes count n times. A text of 3
    // bytes joined to a 4-element array with 20 bytes gives 4 * 3 + 20 = 32.
    CheckStringArrayBytes(n, (xs ? n : 1) * PoolBytes(x) + (ys ? n : 1) * PoolBytes(y));
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char *sa = x.At(xs ? 0 : i, la);
      const char *sb = y.At(ys ? 0 : i, lb);
      total += la + lb;
      // The running total is checked before each element is added, which stops a long join as soon
      // as it passes the limit.
      CheckElements(total);
      texts.emplace_back(sa, la);
      texts.back().append(sb, lb);
    }
    return MakeStringArray(rows, cols, texts);
  }
  if (op == kSaVCat) {
    if (x.cols != y.cols)
      ThrowWhat(kNonconformable, Shape(x.rows, x.cols) + " $| " + Shape(y.rows, y.cols));
  } else if (x.rows != y.rows) {
    ThrowWhat(kNonconformable, Shape(x.rows, x.cols) + " $~ " + Shape(y.rows, y.cols));
  }
  // The joined array is checked against the size limit before anything is
  // built, and made straight from the operands' element texts.
  CheckStringArrayBytes(x.size() + y.size(), PoolBytes(x) + PoolBytes(y));
  // These pointers lead into the records of a and b, so both operands must stay alive until
  // MakeStringArray has returned. The lengths from At are not passed on.
  std::vector<const char *> texts;
  texts.reserve(x.size() + y.size());
  std::size_t length;
  if (op == kSaVCat) {
    for (std::size_t i = 0; i < x.size(); ++i) texts.push_back(x.At(i, length));
    for (std::size_t i = 0; i < y.size(); ++i) texts.push_back(y.At(i, length));
    return MakeStringArray(CheckedInt(static_cast<std::size_t>(x.rows) + y.rows), x.cols, texts);
  }
  const int cols = CheckedInt(static_cast<std::size_t>(x.cols) + y.cols);
  // The result is row-major, so each row takes the texts of x first and those of y after them.
  // With two columns in x, row 1 and column 1 read element 1 * 2 + 1 = 3.
  for (int r = 0; r < x.rows; ++r) {
    for (int c = 0; c < x.cols; ++c)
      texts.push_back(x.At(static_cast<std::size_t>(r) * x.cols + c, length));
    for (int c = 0; c < y.cols; ++c)
      texts.push_back(y.At(static_cast<std::size_t>(r) * y.cols + c, length));
  }
  return MakeStringArray(x.rows, cols, texts);
}

double Remainder(double a, double b) {
  // fmod would quietly give a NaN for a zero divisor, so this case is raised as an error. The
  // result otherwise takes the sign of the dividend: -7 and 3 give -1.
  if (b == 0.0) Throw(kDivisionByZero, "Remainder by zero");
  return std::fmod(a, b);
}

}  // namespace

// Applies the rule of Expanded without computing anything. Pairing it with ExpandedAt lets a
// caller walk the result shape element by element.
void ExpandedShape(const MatView &a, const MatView &b, const char *what, int &rows, int &cols) {
  rows = ExpandedSize(a.rows, b.rows);
  cols = ExpandedSize(a.cols, b.cols);
  if (rows < 0 || cols < 0) Nonconformable(a, what, b);
}

double Missing() noexcept {
  const std::uint64_t bits = 0x7FFFFFFF00000000ull;
  double value;
  // The bits are copied in directly, because a NaN produced by arithmetic need not have this
  // pattern. A comparison with == cannot find the value, as a NaN is unequal even to itself.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IsMatrix(const Val &v) noexcept {
  return v.kind == Val::kNum || (v.kind == Val::kRef && v.ref->type() == SymbolType::kMatrix);
}

MatView Matrix(const Val &v, const char *what) {
  MatView view;
  if (v.kind == Val::kNum) {
    // The view points at the number inside v itself, so v must outlive the view and must not be
    // assigned to while the view is in use.
    view.data = &v.num;
    view.rows = view.cols = 1;
    return view;
  }
  if (v.kind != Val::kRef || v.ref->type() != SymbolType::kMatrix) {
    ThrowWhat(kTypeMismatch, std::string(what) + " needs a matrix");
  }
  const GAUSS_Matrix_t &m = v.ref->matrix();
  view.data = m.values;
  view.rows = m.rows;
  view.cols = m.cols;
  return view;
}

double Scalar(const Val &v, const char *what) {
  if (v.kind == Val::kNum) return v.num;
  const MatView m = Matrix(v, what);
  if (!m.scalar()) ThrowWhat(kNonconformable, std::string(what) + " needs a scalar");
  return m.data[0];
}

int Integer(const Val &v, const char *what, int low, int high) {
  const double d = Scalar(v, what);
  // The range test is written in the negative so that a NaN, which fails both comparisons, is
  // refused as well. The range is settled before the cast, which would be undefined for a value
  // outside int.
  if (!(d >= low && d <= high) || d != std::floor(d)) {
    // The upper bound is named when it is the argument's own (a column
    // count, a format limit), not merely the largest int.
    std::string range = " needs a whole number from " + std::to_string(low);
    if (high < INT32_MAX) range += " to " + std::to_string(high);
    ThrowWhat(kBadArgument, std::string(what) + range);
  }
  return static_cast<int>(d);
}

void CheckElements(std::uint64_t count) {
  if (count > CurrentLimits().elements) Throw(kTooLarge, "Result too large");
}

NewMatrix::NewMatrix(int rows, int cols) {
  const int count = ElementCount(rows, cols);
  // The element limit is applied before the record is allocated.
  CheckElements(static_cast<std::uint64_t>(count));
  record_ = NewMatrixRecord(rows, cols);
}

// Call this once, after filling: for any shape but 1 x 1 the record moves into the result and
// data() must not be used again. A 1 x 1 record stays behind and dies with this object, so earlier
// pointers into it do not survive.
Val NewMatrix::Finish() {
  if (record_->rows == 1 && record_->cols == 1) return Val(record_->values[0]);
  return Val(std::make_shared<Value>(std::move(record_)));
}

bool IsText(const Val &v) noexcept {
  return v.kind == Val::kRef &&
         (v.ref->type() == SymbolType::kString || v.ref->type() == SymbolType::kStringArray);
}

TextView Text(const Val &v, const char *what) {
  if (!IsText(v)) ThrowWhat(kTypeMismatch, std::string(what) + " needs a string");
  TextView view;
  view.value = v.ref.get();
  if (v.ref->type() == SymbolType::kString) {
    view.rows = view.cols = 1;
  } else {
    view.rows = v.ref->stringArray().rows;
    view.cols = v.ref->stringArray().cols;
  }
  return view;
}

const char *TextView::At(std::size_t i, std::size_t &length) const noexcept {
  if (value->type() == SymbolType::kString) {
    // The stored size of a string counts its terminating zero, which is not part of the text. The
    // length in a string array's table is used as it stands.
    length = static_cast<std::size_t>(value->string().size - 1);
    return value->string().text;
  }
  const GAUSS_StringArray_t &a = value->stringArray();
  length = static_cast<std::size_t>(a.table[i].length);
  return ElementText(a, static_cast<int>(i));
}

Val MakeString(const char *text, std::size_t length) {
  CheckElements(length);
  return Val(std::make_shared<Value>(NewStringRecord(text, length)));
}

Val MakeString(const std::string &text) { return MakeString(text.data(), text.size()); }

Val MakeStringArray(int rows, int cols, const std::vector<std::string> &texts) {
  std::vector<const char *> pointers;
  pointers.reserve(texts.size());
  for (const std::string &t : texts) {
    // Texts with a zero byte inside cannot be elements: they end there.
    pointers.push_back(t.c_str());
  }
  return MakeStringArray(rows, cols, pointers);
}

// The record is built from a bare pointer with no count, so texts must hold rows * cols entries in
// row-major order, each ended by a zero byte.
Val MakeStringArray(int rows, int cols, const std::vector<const char *> &texts) {
  CheckElements(static_cast<std::uint64_t>(ElementCount(rows, cols)));
  return Val(std::make_shared<Value>(NewStringArrayRecord(rows, cols, texts.data())));
}

std::uint64_t PoolBytes(const TextView &t) noexcept {
  if (t.value->type() == SymbolType::kString) {
    return static_cast<std::uint64_t>(t.value->string().size);
  }
  return static_cast<std::uint64_t>(t.value->stringArray().size);
}

void CheckStringArrayBytes(std::uint64_t elements, std::uint64_t poolBytes) {
  // The table of elements counts as well as the text, and the sum is held against both the int
  // range of the record and the execution limit.
  const std::uint64_t bytes = elements * sizeof(GAUSS_StringElement_t) + poolBytes;
  if (bytes > static_cast<std::uint64_t>(INT32_MAX) || bytes > CurrentLimits().elements) {
    Throw(kTooLarge, "Result too large");
  }
}

Val Unary(UnaryOp op, const Val &v) {
  switch (op) {
    case kNeg:
      if (v.isNum()) return Val(-v.num);
      // The zero is a dummy second operand that lets Elementwise do the looping and the type
      // check. The function returns -a and not 0 - a, which would turn a zero into +0 instead of
      // -0.
      return Elementwise(v, Val(0.0), kSub, [](double a, double) { return -a; });
    case kNot:
      return Val(Truth(v) ? 0.0 : 1.0);
    case kTranspose: {
      if (v.isNum()) return v;
      if (IsText(v)) {
        const TextView t = Text(v, "'");
        if (v.value().type() == SymbolType::kString) return v;
        const std::vector<std::string> texts = Texts(t);
        std::vector<std::string> out(texts.size());
        for (int r = 0; r < t.rows; ++r) {
          for (int c = 0; c < t.cols; ++c) {
            // Element (r, c) moves to (c, r) in an array of t.cols rows and t.rows columns. In a 2
            // x 3 array the text at offset 2, row 0 and column 2, goes to 2 * 2 + 0 = 4.
            out[static_cast<std::size_t>(c) * t.rows + r] =
                texts[static_cast<std::size_t>(r) * t.cols + c];
          }
        }
        return MakeStringArray(t.cols, t.rows, out);
      }
      return Transpose(Matrix(v, "'"));
    }
    default:
      Throw(kInternalError, "Unknown operator");
  }
}

// Each relation comes in a plain and a dotted form that share one comparison, and the flag passed
// to Relation tells them apart.
Val Binary(BinaryOp op, const Val &a, const Val &b) {
  switch (op) {
    case kAdd:
      return Elementwise(a, b, op, [](double p, double q) { return p + q; });
    case kSub:
      return Elementwise(a, b, op, [](double p, double q) { return p - q; });
    case kEMul:
      return Elementwise(a, b, op, [](double p, double q) { return p * q; });
    case kEDiv:
      return Elementwise(a, b, op, [](double p, double q) { return p / q; });
    case kMul: {
      if (a.isNum() && b.isNum()) return Val(a.num * b.num);
      const MatView x = Matrix(a, "*");
      const MatView y = Matrix(b, "*");
      // The operator * is an ordinary product as soon as one side is 1 x 1, and only two larger
      // operands go to MatMul. The operator .* stays element by element in each case.
      if (x.scalar() || y.scalar())
        return Elementwise(a, b, op, [](double p, double q) { return p * q; });
      return MatMul(x, y);
    }
    case kDiv: {
      if (a.isNum() && b.isNum()) return Val(a.num / b.num);
      // Here y is the left operand and x the right one. Solve is given them in that order, so the
      // two must not be swapped to match the usual names.
      const MatView y = Matrix(a, "/");
      const MatView x = Matrix(b, "/");
      if (x.scalar() || y.scalar())
        return Elementwise(a, b, op, [](double p, double q) { return p / q; });
      return Solve(y, x);
    }
    case kMod:
      return Elementwise(a, b, op, Remainder);
    case kPow:
      return Elementwise(a, b, op, [](double p, double q) { return std::pow(p, q); });
    case kEq:
    case kEEq:
      return Relation(a, b, op, op == kEEq, [](double p, double q) { return p == q; });
    case kNe:
    case kENe:
      return Relation(a, b, op, op == kENe, [](double p, double q) { return p != q; });
    case kLt:
    case kELt:
      return Relation(a, b, op, op == kELt, [](double p, double q) { return p < q; });
    case kGt:
    case kEGt:
      return Relation(a, b, op, op == kEGt, [](double p, double q) { return p > q; });
    case kLe:
    case kELe:
      return Relation(a, b, op, op == kELe, [](double p, double q) { return p <= q; });
    case kGe:
    case kEGe:
      return Relation(a, b, op, op == kEGe, [](double p, double q) { return p >= q; });
    case kStrCat:
    case kSaVCat:
    case kSaHCat:
      return TextConcatenate(a, b, op);
    case kVCat:
      return Concatenate(a, b, true);
    case kHCat:
      return Concatenate(a, b, false);
    default:
      Throw(kInternalError, "Unknown operator");
  }
}

// The value must be numeric, since Matrix throws for text. A missing value counts as true, because
// a NaN is not equal to zero.
bool Truth(const Val &v) {
  if (v.isNum()) return v.num != 0.0;
  const MatView m = Matrix(v, "A condition");
  // Without this test an empty matrix would pass the loop below and count as true.
  if (m.size() == 0) return false;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m.data[i] == 0.0) return false;
  }
  return true;
}

namespace {

// The positions of one index along a dimension of length n.
void Positions(const IndexSpec &spec, int n, std::vector<int> &out) {
  out.clear();
  if (spec.all) {
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = i;
    return;
  }
  if (spec.range) {
    // Both ends are checked before anything is reserved, so a huge range outside the matrix fails
    // without taking memory.
    for (int end : {spec.from, spec.to}) {
      if (end < 1 || end > n) {
        ThrowWhat(kIndexOutOfRange, std::to_string(end) + " of " + std::to_string(n));
      }
    }
    const int step = spec.from <= spec.to ? 1 : -1;
    // Works in both directions: from 5 to 2 the step is -1 and the count is (2 - 5) * -1 + 1 = 4,
    // giving the zero-based positions 4, 3, 2, 1.
    out.reserve(static_cast<std::size_t>((spec.to - spec.from) * step + 1));
    for (int p = spec.from;; p += step) {
      out.push_back(p - 1);
      if (p == spec.to) break;
    }
    return;
  }
  out.reserve(spec.positions.size());
  for (int p : spec.positions) {
    if (p < 1 || p > n) {
      ThrowWhat(kIndexOutOfRange, std::to_string(p) + " of " + std::to_string(n));
    }
    out.push_back(p - 1);
  }
}

}  // namespace

std::vector<std::size_t> Offsets(int rows, int cols, const std::vector<IndexSpec> &specs,
                                 int &outRows, int &outCols) {
  std::vector<std::size_t> offsets;
  if (specs.size() == 1) {
    std::vector<int> p;
    // A single index counts through the whole matrix in row-major order. In a 2 x 3 matrix index 4
    // becomes offset 3, the first element of the second row.
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (count > static_cast<std::size_t>(INT32_MAX)) Throw(kTooLarge, "Result too large");
    Positions(specs[0], static_cast<int>(count), p);
    offsets.assign(p.begin(), p.end());
    // A row vector stays a row; anything else gives a column.
    if (rows == 1) {
      outRows = 1;
      outCols = static_cast<int>(p.size());
    } else {
      outRows = static_cast<int>(p.size());
      outCols = 1;
    }
    return offsets;
  }
  std::vector<int> r, c;
  Positions(specs[0], rows, r);
  Positions(specs[1], cols, c);
  // Positions may repeat, so a selection can be larger than the matrix it is taken from. The
  // product is formed in 64 bits and checked before the offsets are reserved.
  const std::uint64_t selected = static_cast<std::uint64_t>(r.size()) * c.size();
  if (selected > static_cast<std::uint64_t>(INT32_MAX)) Throw(kTooLarge, "Result too large");
  CheckElements(selected);
  outRows = static_cast<int>(r.size());
  outCols = static_cast<int>(c.size());
  offsets.reserve(r.size() * c.size());
  for (int i : r) {
    // For a 2 x 3 matrix indexed with row 2 and columns 3 and 1 the offsets are 1 * 3 + 2 = 5 and
    // 1 * 3 + 0 = 3, in the order asked for.
    for (int j : c) offsets.push_back(static_cast<std::size_t>(i) * cols + j);
  }
  return offsets;
}

Val Select(const Val &base, const std::vector<IndexSpec> &specs) {
  if (IsText(base)) {
    if (base.value().type() == SymbolType::kString)
      ThrowWhat(kTypeMismatch, "A string cannot be indexed");
    const TextView t = Text(base, "Indexing");
    int rows, cols;
    const std::vector<std::size_t> offsets = Offsets(t.rows, t.cols, specs, rows, cols);
    std::vector<std::string> texts;
    texts.reserve(offsets.size());
    for (std::size_t o : offsets) {
      std::size_t length;
      const char *s = t.At(o, length);
      texts.emplace_back(s, length);
    }
    // A single selected text remains a 1 x 1 string array, whereas a single selected number
    // becomes a plain number through Finish.
    return MakeStringArray(rows, cols, texts);
  }
  const MatView m = Matrix(base, "Indexing");
  int rows, cols;
  const std::vector<std::size_t> offsets = Offsets(m.rows, m.cols, specs, rows, cols);
  NewMatrix out(rows, cols);
  double *o = out.data();
  for (std::size_t i = 0; i < offsets.size(); ++i) o[i] = m.data[offsets[i]];
  return out.Finish();
}

// Shapes, types and indices are all checked before the target is touched, so a failed assignment
// leaves it unchanged. Where an offset occurs twice, the later value stays.
void AssignSelected(Val &target, const std::vector<IndexSpec> &specs, const Val &value) {
  if (IsText(target)) {
    if (target.value().type() == SymbolType::kString)
      ThrowWhat(kTypeMismatch, "A string cannot be indexed");
    const TextView t = Text(target, "Indexed assignment");
    const TextView v = Text(value, "Indexed assignment to a string array");
    int rows, cols;
    const std::vector<std::size_t> offsets = Offsets(t.rows, t.cols, specs, rows, cols);
    // Only the number of values has to match the selection, not their shape: a 1 x 4 value can
    // fill a 2 x 2 part. A single value is repeated over the whole selection.
    if (v.size() != 1 && v.size() != offsets.size()) {
      ThrowWhat(kNonconformable, "assigning " + Shape(v.rows, v.cols) + " to " + Shape(rows, cols));
    }
    std::vector<std::string> texts = Texts(t);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      std::size_t length;
      const char *s = v.At(v.size() == 1 ? 0 : i, length);
      texts[offsets[i]].assign(s, length);
    }
    // The new array is finished before target is replaced, since t still reads from the old value.
    target = MakeStringArray(t.rows, t.cols, texts);
    return;
  }
  const MatView m = Matrix(target, "Indexed assignment");
  const MatView v = Matrix(value, "Indexed assignment to a matrix");
  int rows, cols;
  const std::vector<std::size_t> offsets = Offsets(m.rows, m.cols, specs, rows, cols);
  if (v.size() != 1 && v.size() != offsets.size()) {
    ThrowWhat(kNonconformable, "assigning " + Shape(v.rows, v.cols) + " to " + Shape(rows, cols));
  }
  // This case has to come first. Further down, Finish would turn a 1 x 1 copy into a number, and
  // data would be left pointing into a record that is gone.
  if (m.scalar()) {
    // A 1 x 1 target: the only offset is 0.
    if (!offsets.empty()) target = Val(v.data[0]);
    return;
  }
  double *data;
  if (Unshared(target.ref)) {
    // Nobody else holds the value: it may change in place.
    data = const_cast<double *>(m.data);
  } else {
    NewMatrix copy(m.rows, m.cols);
    std::memcpy(copy.data(), m.data, m.size() * sizeof(double));
    data = copy.data();
    // The record moves into the new value without its numbers moving, so data stays valid for the
    // writes below.
    target = copy.Finish();
  }
  for (std::size_t i = 0; i < offsets.size(); ++i) data[offsets[i]] = v.data[v.size() == 1 ? 0 : i];
}

}  // namespace interp
}  // namespace mtengrt
