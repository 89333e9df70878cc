// The records of gauss_api.h as the engine allocates them.
//
// Every record is one allocation, a "block": a hidden prefix, the public
// record, then its payload (a matrix's values, a string's text, a string
// array's element table and pool). The prefix names the record kind and the
// payload's size, so that a record handed back by a caller can be checked
// before the engine trusts its fields, and so that one call releases it.
// Blocks come from the engine's block pool (block_pool.h), which keeps large
// ones for the next record of their size, whichever thread frees them.
// An alias matrix record has no payload: its values stay the caller's.
//
// Values (value.h) keep their data in exactly these blocks, so a fresh record
// moved into the engine is adopted as it is, and a value nobody else shares
// is handed out as it is: no copy either way.
#ifndef VANTREL_ENGINE_MTENGRT_RECORDS_H
#define VANTREL_ENGINE_MTENGRT_RECORDS_H

#include <cstddef>
#include <memory>

#include "gauss_api.h"

namespace mtengrt {

// GAUSS_Matrix_t::engineFlags of a record that owns its values (0) and of one
// that refers to the caller's values (kMatrixAlias).
constexpr int kMatrixOwned = 0;
constexpr int kMatrixAlias = 1;

// Frees an engine record. Gives false, freeing nothing, when the record was
// not made by this engine (or was freed already and its memory reused).
bool FreeRecord(GAUSS_Matrix_t *record) noexcept;
bool FreeRecord(GAUSS_String_t *record) noexcept;
bool FreeRecord(GAUSS_StringArray_t *record) noexcept;

struct RecordDeleter {
  void operator()(GAUSS_Matrix_t *record) const noexcept { FreeRecord(record); }
  void operator()(GAUSS_String_t *record) const noexcept { FreeRecord(record); }
  void operator()(GAUSS_StringArray_t *record) const noexcept { FreeRecord(record); }
};

using MatrixRecord = std::unique_ptr<GAUSS_Matrix_t, RecordDeleter>;
using StringRecord = std::unique_ptr<GAUSS_String_t, RecordDeleter>;
using StringArrayRecord = std::unique_ptr<GAUSS_StringArray_t, RecordDeleter>;

// All constructors below throw EngineError (kInvalidDimensions before any
// allocation for sizes that do not fit, kOutOfMemory, kNullArgument).

// A record owning rows x cols values, left uninitialised for the caller to fill.
MatrixRecord NewMatrixRecord(int rows, int cols);
// A record that refers to `values` (null allowed only for rows*cols == 0).
MatrixRecord NewMatrixAlias(int rows, int cols, double *values);
// A string record of `length` bytes from `text` plus a terminator.
StringRecord NewStringRecord(const char *text, std::size_t length);
// A string array of rows x cols elements copied from a row-major table of
// texts; a null element counts as "". `texts` may be null for 0 elements.
StringArrayRecord NewStringArrayRecord(int rows, int cols, const char *const *texts);

// Owned copies; a copy of an alias owns a copy of the caller's values.
MatrixRecord CopyRecord(const GAUSS_Matrix_t &record);
StringRecord CopyRecord(const GAUSS_String_t &record);
StringArrayRecord CopyRecord(const GAUSS_StringArray_t &record);

// Checks that a record a caller hands in was made by this engine and that its
// fields still describe its block: dimensions, pointers into the block,
// terminators, and for a string array the packed table. Fails with
// kInvalidRecord.
void CheckRecord(const GAUSS_Matrix_t &record);
void CheckRecord(const GAUSS_String_t &record);
void CheckRecord(const GAUSS_StringArray_t &record);

// True when `record` carries the block prefix of its kind. Reads the bytes
// before the record, so only for pointers that claim to be engine records.
bool IsEngineRecord(const GAUSS_Matrix_t *record) noexcept;
bool IsEngineRecord(const GAUSS_String_t *record) noexcept;
bool IsEngineRecord(const GAUSS_StringArray_t *record) noexcept;

// The text of element i of a checked string array (table[i].length long).
const char *ElementText(const GAUSS_StringArray_t &record, int i) noexcept;

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_RECORDS_H
