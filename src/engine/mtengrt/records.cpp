#include "records.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "block_pool.h"
#include "checked_size.h"
#include "errors.h"

namespace mtengrt {
namespace {

// The hidden part of every block, in front of the public record.
struct BlockPrefix {
  std::uint32_t tag;         // the record kind; cleared when freed
  std::size_t payloadBytes;  // bytes after the public record
};

// Offsets inside a block are multiples of 16: doubles and pointers need at
// most 8 (what malloc gives on 32-bit Windows), and 16 keeps a 64-bit build's
// values ready for vector loads.
constexpr std::size_t kAlign = 16;
constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
constexpr std::size_t kPrefixBytes = RoundUp(sizeof(BlockPrefix));

template <typename Record>
constexpr std::size_t kRecordBytes = RoundUp(sizeof(Record));

template <typename Record>
constexpr std::uint32_t kTag = 0;
template <>
constexpr std::uint32_t kTag<GAUSS_Matrix_t> = 0x4D544D58u;  // "MTMX"
template <>
constexpr std::uint32_t kTag<GAUSS_String_t> = 0x4D545354u;  // "MTST"
template <>
constexpr std::uint32_t kTag<GAUSS_StringArray_t> = 0x4D545341u;  // "MTSA"

template <typename Record>
BlockPrefix *PrefixOf(const Record *record) noexcept {
  return reinterpret_cast<BlockPrefix *>(
      const_cast<char *>(reinterpret_cast<const char *>(record)) - kPrefixBytes);
}

template <typename Record>
char *PayloadOf(const Record *record) noexcept {
  return const_cast<char *>(reinterpret_cast<const char *>(record)) + kRecordBytes<Record>;
}

// The bytes of a block: prefix, record and payload. A freed block gives the
// same size back to the pool (block_pool.h) it came from.
template <typename Record>
std::size_t BlockBytes(std::size_t payloadBytes) {
  return CheckedAdd(kPrefixBytes + kRecordBytes<Record>, payloadBytes);
}

// One allocation of prefix, zeroed record and payloadBytes of payload.
template <typename Record>
Record *AllocateBlock(std::size_t payloadBytes) {
  char *block = static_cast<char *>(AllocatePooled(BlockBytes<Record>(payloadBytes)));
  if (block == nullptr) Fail(kOutOfMemory);
  new (block) BlockPrefix{kTag<Record>, payloadBytes};
  return new (block + kPrefixBytes) Record{};
}

template <typename Record>
bool IsOurs(const Record *record) noexcept {
  return record != nullptr && PrefixOf(record)->tag == kTag<Record>;
}

template <typename Record>
bool FreeBlock(Record *record) noexcept {
  if (!IsOurs(record)) return false;
  BlockPrefix *prefix = PrefixOf(record);
  prefix->tag = 0;  // a second free of the same record is then refused
  // The size was checked when the block was made, so this cannot overflow.
  FreePooled(prefix, kPrefixBytes + kRecordBytes<Record> + prefix->payloadBytes);
  return true;
}

template <typename Record>
void RequireOurs(const Record &record) {
  if (!IsOurs(&record)) Fail(kInvalidRecord);
}

// rows * cols of a record's fields, or kInvalidRecord.
int RecordElementCount(int rows, int cols) {
  if (rows < 0 || cols < 0) Fail(kInvalidRecord);
  const long long count = static_cast<long long>(rows) * cols;
  if (count > INT_MAX) Fail(kInvalidRecord);
  return static_cast<int>(count);
}

std::size_t ValueBytes(int count) {
  return CheckedMul(static_cast<std::size_t>(count), sizeof(double));
}

std::size_t TableBytes(int count) {
  return CheckedMul(static_cast<std::size_t>(count), sizeof(GAUSS_StringElement_t));
}

}  // namespace

bool FreeRecord(GAUSS_Matrix_t *record) noexcept { return FreeBlock(record); }
bool FreeRecord(GAUSS_String_t *record) noexcept { return FreeBlock(record); }
bool FreeRecord(GAUSS_StringArray_t *record) noexcept { return FreeBlock(record); }

bool IsEngineRecord(const GAUSS_Matrix_t *record) noexcept { return IsOurs(record); }
bool IsEngineRecord(const GAUSS_String_t *record) noexcept { return IsOurs(record); }
bool IsEngineRecord(const GAUSS_StringArray_t *record) noexcept { return IsOurs(record); }

MatrixRecord NewMatrixRecord(int rows, int cols) {
  const int count = ElementCount(rows, cols);
  MatrixRecord record(AllocateBlock<GAUSS_Matrix_t>(ValueBytes(count)));
  record->values = reinterpret_cast<double *>(PayloadOf(record.get()));
  record->rows = rows;
  record->cols = cols;
  record->engineFlags = kMatrixOwned;
  return record;
}

MatrixRecord NewMatrixAlias(int rows, int cols, double *values) {
  const int count = ElementCount(rows, cols);
  if (count > 0 && values == nullptr) Fail(kNullArgument);
  MatrixRecord record(AllocateBlock<GAUSS_Matrix_t>(0));
  record->values = values;
  record->rows = rows;
  record->cols = cols;
  record->engineFlags = kMatrixAlias;
  return record;
}

StringRecord NewStringRecord(const char *text, std::size_t length) {
  if (text == nullptr) Fail(kNullArgument);
  const std::size_t bytes = CheckedAdd(length, 1);
  const int size = CheckedInt(bytes);
  StringRecord record(AllocateBlock<GAUSS_String_t>(bytes));
  record->text = PayloadOf(record.get());
  record->size = size;
  std::memcpy(record->text, text, length);
  record->text[length] = '\0';
  return record;
}

StringArrayRecord NewStringArrayRecord(int rows, int cols, const char *const *texts) {
  const int count = ElementCount(rows, cols);
  if (count > 0 && texts == nullptr) Fail(kNullArgument);
  // The offsets and the pool size are ints of the record: the table and the
  // pool together must stay below INT_MAX bytes.
  const int tableBytes = CheckedInt(TableBytes(count));
  // Lengths are taken once, so the copy below writes exactly what was counted
  // even if a caller's text changed meanwhile.
  std::vector<int> lengths(static_cast<std::size_t>(count));
  std::size_t poolBytes = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t length = texts[i] != nullptr ? std::strlen(texts[i]) : 0;
    lengths[i] = CheckedInt(length);
    poolBytes = CheckedAdd(poolBytes, CheckedAdd(length, 1));
  }
  const int size = CheckedInt(poolBytes);
  CheckedInt(CheckedAdd(static_cast<std::size_t>(tableBytes), poolBytes));

  StringArrayRecord record(
      AllocateBlock<GAUSS_StringArray_t>(static_cast<std::size_t>(tableBytes) + poolBytes));
  char *payload = PayloadOf(record.get());
  record->table = reinterpret_cast<GAUSS_StringElement_t *>(payload);
  record->rows = rows;
  record->cols = cols;
  record->size = size;
  record->poolOffset = tableBytes;
  char *pool = payload + tableBytes;
  int offset = 0;
  for (int i = 0; i < count; ++i) {
    record->table[i].offset = offset;
    record->table[i].length = lengths[i];
    if (lengths[i] > 0) std::memcpy(pool + offset, texts[i], static_cast<std::size_t>(lengths[i]));
    pool[offset + lengths[i]] = '\0';
    offset += lengths[i] + 1;
  }
  return record;
}

MatrixRecord CopyRecord(const GAUSS_Matrix_t &record) {
  MatrixRecord copy = NewMatrixRecord(record.rows, record.cols);
  const std::size_t bytes = ValueBytes(ElementCount(record.rows, record.cols));
  if (bytes > 0) std::memcpy(copy->values, record.values, bytes);
  return copy;
}

StringRecord CopyRecord(const GAUSS_String_t &record) {
  return NewStringRecord(record.text, static_cast<std::size_t>(record.size) - 1);
}

StringArrayRecord CopyRecord(const GAUSS_StringArray_t &record) {
  // A checked record is packed: table and pool lie back to back, so one copy
  // of the payload copies both.
  const std::size_t bytes =
      static_cast<std::size_t>(record.poolOffset) + static_cast<std::size_t>(record.size);
  StringArrayRecord copy(AllocateBlock<GAUSS_StringArray_t>(bytes));
  copy->table = reinterpret_cast<GAUSS_StringElement_t *>(PayloadOf(copy.get()));
  copy->rows = record.rows;
  copy->cols = record.cols;
  copy->size = record.size;
  copy->poolOffset = record.poolOffset;
  if (bytes > 0) std::memcpy(copy->table, record.table, bytes);
  return copy;
}

void CheckRecord(const GAUSS_Matrix_t &record) {
  RequireOurs(record);
  const int count = RecordElementCount(record.rows, record.cols);
  if (record.engineFlags == kMatrixAlias) {
    if (count > 0 && record.values == nullptr) Fail(kInvalidRecord);
    return;
  }
  if (record.engineFlags != kMatrixOwned) Fail(kInvalidRecord);
  if (record.values != reinterpret_cast<double *>(PayloadOf(&record))) Fail(kInvalidRecord);
  if (static_cast<std::size_t>(count) > PrefixOf(&record)->payloadBytes / sizeof(double)) {
    Fail(kInvalidRecord);
  }
}

void CheckRecord(const GAUSS_String_t &record) {
  RequireOurs(record);
  if (record.text != PayloadOf(&record)) Fail(kInvalidRecord);
  if (record.size < 1 || static_cast<std::size_t>(record.size) > PrefixOf(&record)->payloadBytes) {
    Fail(kInvalidRecord);
  }
  if (record.text[record.size - 1] != '\0') Fail(kInvalidRecord);
}

void CheckRecord(const GAUSS_StringArray_t &record) {
  RequireOurs(record);
  const int count = RecordElementCount(record.rows, record.cols);
  const std::size_t payloadBytes = PrefixOf(&record)->payloadBytes;
  if (static_cast<std::size_t>(count) > payloadBytes / sizeof(GAUSS_StringElement_t)) {
    Fail(kInvalidRecord);
  }
  const std::size_t tableBytes = static_cast<std::size_t>(count) * sizeof(GAUSS_StringElement_t);
  if (record.table != reinterpret_cast<GAUSS_StringElement_t *>(PayloadOf(&record))) {
    Fail(kInvalidRecord);
  }
  if (record.poolOffset < 0 || static_cast<std::size_t>(record.poolOffset) != tableBytes ||
      record.size < 0 || static_cast<std::size_t>(record.size) > payloadBytes - tableBytes) {
    Fail(kInvalidRecord);
  }
  // The elements must be packed in order, each followed by its terminator,
  // filling the pool exactly.
  const char *pool = reinterpret_cast<const char *>(record.table) + record.poolOffset;
  long long offset = 0;
  for (int i = 0; i < count; ++i) {
    const GAUSS_StringElement_t &element = record.table[i];
    if (element.offset != offset || element.length < 0 ||
        offset + element.length + 1 > record.size || pool[offset + element.length] != '\0') {
      Fail(kInvalidRecord);
    }
    offset += element.length + 1;
  }
  if (offset != record.size) Fail(kInvalidRecord);
}

const char *ElementText(const GAUSS_StringArray_t &record, int i) noexcept {
  return reinterpret_cast<const char *>(record.table) + record.poolOffset + record.table[i].offset;
}

}  // namespace mtengrt
