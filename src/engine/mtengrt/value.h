// Engine values: a real matrix, a string or a string array.
//
// A value never changes once it is shared: globals and argument lists hold
// ValuePtr (shared pointers to const values), so a global or an argument is
// read and replaced whole by copying or swapping a pointer under a short
// lock, and copies between globals and lists share the storage instead of
// duplicating it. Each value keeps its data in one engine record block
// (records.h), which is why a value can adopt a caller's fresh record and
// hand its block out again without copying.
#ifndef VANTREL_ENGINE_MTENGRT_VALUE_H
#define VANTREL_ENGINE_MTENGRT_VALUE_H

#include <memory>
#include <variant>

#include "gauss_api.h"
#include "records.h"

namespace mtengrt {

enum class SymbolType : int {
  kNone = GAUSS_TYPE_NONE,
  kMatrix = GAUSS_TYPE_MATRIX,
  kString = GAUSS_TYPE_STRING,
  kStringArray = GAUSS_TYPE_STRING_ARRAY,
};

class Value;
using ValuePtr = std::shared_ptr<const Value>;

class Value {
 public:
  // REQUIRES: a record made by records.h that owns its data (no alias).
  explicit Value(MatrixRecord record) noexcept : record_(std::move(record)) {}
  explicit Value(StringRecord record) noexcept : record_(std::move(record)) {}
  explicit Value(StringArrayRecord record) noexcept : record_(std::move(record)) {}
  ~Value();
  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;

  // Values from records a caller hands in. The record is checked first
  // (kInvalidRecord); an owned record becomes the value as it is, an alias
  // record's values are copied. The record is consumed in every case.
  static ValuePtr Adopt(MatrixRecord record);
  static ValuePtr Adopt(StringRecord record);
  static ValuePtr Adopt(StringArrayRecord record);

  static ValuePtr Scalar(double value);
  static ValuePtr EmptyMatrix();

  SymbolType type() const noexcept;

  // The matrix, or null for another type: one inline test, for the
  // interpreter's element fast paths.
  const GAUSS_Matrix_t *matrixIf() const noexcept {
    const MatrixRecord *record = std::get_if<MatrixRecord>(&record_);
    return record != nullptr ? record->get() : nullptr;
  }

  // REQUIRES: type() is the matching type.
  const GAUSS_Matrix_t &matrix() const noexcept { return *std::get<MatrixRecord>(record_); }
  const GAUSS_String_t &string() const noexcept { return *std::get<StringRecord>(record_); }
  const GAUSS_StringArray_t &stringArray() const noexcept {
    return *std::get<StringArrayRecord>(record_);
  }

  // The value's record for a caller to own: the value's own block when
  // `value` is its only reference, else a copy. Fails with kWrongSymbolType
  // (value untouched) when the value is of another type.
  static MatrixRecord ReleaseMatrix(ValuePtr value);
  static StringRecord ReleaseString(ValuePtr value);
  static StringArrayRecord ReleaseStringArray(ValuePtr value);

  // A fresh copy of the value's record; kWrongSymbolType for another type.
  MatrixRecord CopyMatrix() const;
  StringRecord CopyString() const;
  StringArrayRecord CopyStringArray() const;

  // Fills an argument descriptor: type, dimensions, attr 0, the size rule of
  // each type, and for a matrix the address of its values.
  void Describe(GAUSS_ArgDescriptor_t &descriptor) const noexcept;

 private:
  using AnyRecord = std::variant<MatrixRecord, StringRecord, StringArrayRecord>;
  // A Release in progress on this thread, whose value's destructor gives it
  // the record instead of freeing it.
  struct Handover;
  static thread_local Handover *handover_;

  template <typename Record>
  static Record Release(ValuePtr value);
  template <typename Record>
  Record Copy() const;

  AnyRecord record_;
};

// Fails with kWrongSymbolType unless value is of `type`.
void RequireType(const Value &value, SymbolType type);

// An empty descriptor: type GAUSS_TYPE_NONE, all fields zero.
void DescribeNothing(GAUSS_ArgDescriptor_t &descriptor) noexcept;

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_VALUE_H
