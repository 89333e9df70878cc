// Operations on values: views of matrices and texts, making results, the
// operators, truth of conditions, indexing.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_OPS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_OPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../val.h"
#include "ast.h"

namespace mtengrt {
namespace interp {

// A real matrix, read in place: a kNum is a 1 x 1 view of its number.
struct MatView {
  const double *data = nullptr;
  int rows = 0;
  int cols = 0;
  std::size_t size() const noexcept {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  }
  bool scalar() const noexcept { return rows == 1 && cols == 1; }
};

// The matrix of `v`, or kTypeMismatch naming `what`.
MatView Matrix(const Val &v, const char *what);
bool IsMatrix(const Val &v) noexcept;
// The single number of a 1 x 1 matrix, or kTypeMismatch / kNonconformable.
double Scalar(const Val &v, const char *what);
// A whole number within [low, high] from a scalar, or kBadArgument.
int Integer(const Val &v, const char *what, int low, int high);

// A fresh matrix to fill in, then Finish(): a 1 x 1 result becomes a kNum.
// Fails with kTooLarge beyond the element limit, kInvalidDimensions for
// sizes that do not fit an int.
class NewMatrix {
 public:
  NewMatrix(int rows, int cols);
  double *data() noexcept { return record_->values; }
  Val Finish();

 private:
  MatrixRecord record_;
};

// Texts: a string is 1 x 1, a string array rows x cols.
bool IsText(const Val &v) noexcept;
struct TextView {
  int rows = 0;
  int cols = 0;
  const Value *value = nullptr;  // a string or a string array
  std::size_t size() const noexcept {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  }
  // Element i (row-major) and its length.
  const char *At(std::size_t i, std::size_t &length) const noexcept;
};
TextView Text(const Val &v, const char *what);
Val MakeString(const char *text, std::size_t length);
Val MakeString(const std::string &text);
// A string array from row-major texts; 1 x 1 stays a string array.
Val MakeStringArray(int rows, int cols, const std::vector<std::string> &texts);
Val MakeStringArray(int rows, int cols, const std::vector<const char *> &texts);
// The bytes of the element texts of a string or string array, terminators
// counted.
std::uint64_t PoolBytes(const TextView &t) noexcept;
// A string array of `elements` texts of `poolBytes` in all must fit its
// record (2^31 - 1 bytes with its table) and the execution limits:
// kTooLarge otherwise. Checked before such an array is built.
void CheckStringArrayBytes(std::uint64_t elements, std::uint64_t poolBytes);

// Checks a size against the element limit (kTooLarge).
void CheckElements(std::uint64_t count);

Val Unary(UnaryOp op, const Val &v);
Val Binary(BinaryOp op, const Val &a, const Val &b);
// A condition: a nonempty matrix whose elements are all nonzero.
bool Truth(const Val &v);

// One index of x[r, c] or x[i]: all, or a list of 1-based positions.
struct IndexSpec {
  bool all = false;
  // A range from..to (either way round), kept as its two ends: it is checked
  // against the size before any position is made.
  bool range = false;
  int from = 0, to = 0;
  std::vector<int> positions;  // 1-based, checked later against the size
};

// The selected part of `base`; `specs` has 1 or 2 entries.
Val Select(const Val &base, const std::vector<IndexSpec> &specs);
// Writes `value` into the part of `target` selected by `specs` (copying
// the target first unless it is unshared).
void AssignSelected(Val &target, const std::vector<IndexSpec> &specs, const Val &value);
// The row-major element offsets that `specs` select in a rows x cols
// matrix, in selection order, and the selection's shape.
std::vector<std::size_t> Offsets(int rows, int cols, const std::vector<IndexSpec> &specs,
                                 int &outRows, int &outCols);

// The shape of an element-wise result of operands `a` and `b` (equal sizes,
// or 1 expanding along a dimension), or kNonconformable naming both shapes
// and `what`.
void ExpandedShape(const MatView &a, const MatView &b, const char *what, int &rows, int &cols);
// Element (r, c) of `m` expanded to a larger shape.
inline double ExpandedAt(const MatView &m, int r, int c) noexcept {
  return m.data[static_cast<std::size_t>(m.rows == 1 ? 0 : r) * m.cols + (m.cols == 1 ? 0 : c)];
}

// The missing value (the NaN with bits 0x7FFFFFFF00000000).
double Missing() noexcept;

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_OPS_H
