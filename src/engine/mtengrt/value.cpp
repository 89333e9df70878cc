#include "value.h"

#include <cstring>

#include "errors.h"
#include "val.h"

namespace mtengrt {
namespace {

template <typename Record>
constexpr SymbolType kTypeOf = SymbolType::kNone;
template <>
constexpr SymbolType kTypeOf<MatrixRecord> = SymbolType::kMatrix;
template <>
constexpr SymbolType kTypeOf<StringRecord> = SymbolType::kString;
template <>
constexpr SymbolType kTypeOf<StringArrayRecord> = SymbolType::kStringArray;

template <typename Record>
ValuePtr AdoptChecked(Record record) {
  if (!record) Fail(kNullArgument);
  CheckRecord(*record);
  return std::make_shared<Value>(std::move(record));
}

}  // namespace

ValuePtr Value::Adopt(MatrixRecord record) {
  if (!record) Fail(kNullArgument);
  CheckRecord(*record);
  if (record->engineFlags == kMatrixAlias) record = CopyRecord(*record);
  return std::make_shared<Value>(std::move(record));
}

ValuePtr Value::Adopt(StringRecord record) { return AdoptChecked(std::move(record)); }

ValuePtr Value::Adopt(StringArrayRecord record) { return AdoptChecked(std::move(record)); }

ValuePtr Value::Scalar(double value) {
  MatrixRecord record = NewMatrixRecord(1, 1);
  record->values[0] = value;
  return std::make_shared<Value>(std::move(record));
}

ValuePtr Value::EmptyMatrix() { return std::make_shared<Value>(NewMatrixRecord(0, 0)); }

SymbolType Value::type() const noexcept {
  switch (record_.index()) {
    case 0:
      return SymbolType::kMatrix;
    case 1:
      return SymbolType::kString;
    default:
      return SymbolType::kStringArray;
  }
}

struct Value::Handover {
  const Value *value;
  AnyRecord record;
};

thread_local Value::Handover *Value::handover_ = nullptr;

Value::~Value() {
  if (handover_ != nullptr && handover_->value == this) handover_->record = std::move(record_);
}

template <typename Record>
Record Value::Release(ValuePtr value) {
  RequireType(*value, kTypeOf<Record>);
  // Only references can make references, so when `value` is the only one,
  // nobody can start to read the value any more. Those who did took their
  // reference from a global or a list under its lock, which the caller's
  // removal of the value from there followed, so their counts are seen here.
  if (value.use_count() != 1) return value->Copy<Record>();
  // Dropping the last reference destroys the value on this thread, after
  // the shared pointer's own acquire of the count: every former reader has
  // finished with the block when the destructor hands it over.
  Handover handover{value.get(), AnyRecord()};
  handover_ = &handover;
  value.reset();
  handover_ = nullptr;
  Record *record = std::get_if<Record>(&handover.record);
  if (record == nullptr || !*record) Fail(kInternalError);
  return std::move(*record);
}

template <typename Record>
Record Value::Copy() const {
  RequireType(*this, kTypeOf<Record>);
  return CopyRecord(*std::get<Record>(record_));
}

MatrixRecord Value::ReleaseMatrix(ValuePtr value) {
  return Release<MatrixRecord>(std::move(value));
}

StringRecord Value::ReleaseString(ValuePtr value) {
  return Release<StringRecord>(std::move(value));
}

StringArrayRecord Value::ReleaseStringArray(ValuePtr value) {
  return Release<StringArrayRecord>(std::move(value));
}

MatrixRecord Value::CopyMatrix() const { return Copy<MatrixRecord>(); }

StringRecord Value::CopyString() const { return Copy<StringRecord>(); }

StringArrayRecord Value::CopyStringArray() const { return Copy<StringArrayRecord>(); }

void Value::Describe(GAUSS_ArgDescriptor_t &descriptor) const noexcept {
  DescribeNothing(descriptor);
  descriptor.type = static_cast<int>(type());
  switch (type()) {
    case SymbolType::kMatrix:
      descriptor.rows = matrix().rows;
      descriptor.cols = matrix().cols;
      // Callers only read through it (see gauss_api.h): the value may be
      // shared with globals and other lists.
      descriptor.values = matrix().values;
      break;
    case SymbolType::kString:
      descriptor.rows = 1;
      descriptor.cols = 1;
      descriptor.size = string().size;
      break;
    case SymbolType::kStringArray:
      descriptor.rows = stringArray().rows;
      descriptor.cols = stringArray().cols;
      descriptor.size = stringArray().size;
      break;
    case SymbolType::kNone:
      break;
  }
}

void RequireType(const Value &value, SymbolType type) {
  if (value.type() != type) Fail(kWrongSymbolType);
}

void DescribeNothing(GAUSS_ArgDescriptor_t &descriptor) noexcept {
  std::memset(&descriptor, 0, sizeof descriptor);
}

Val Cell::LoadLocked() const noexcept {
  lock_.lock();
  const std::uint64_t word = word_.load(std::memory_order_acquire);
  Val copy = IsTag(word) ? value_ : Val(FromBits(word));
  lock_.unlock();
  return copy;
}

bool Cell::LoadNumLocked(double &out) const noexcept {
  lock_.lock();
  const std::uint64_t word = word_.load(std::memory_order_acquire);
  bool isNum = true;
  if (!IsTag(word)) {
    out = FromBits(word);
  } else if (value_.kind == Val::kNum) {
    out = value_.num;
  } else {
    isNum = false;
  }
  lock_.unlock();
  return isNum;
}

void Cell::StoreNumLocked(double number) noexcept { Val old = Exchange(Val(number)); }

}  // namespace mtengrt
