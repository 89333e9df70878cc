// Gets that take the size of the host's memory. A host that sizes its
// memory with ge_MatSize, ge_StrSize, ge_SymGet or ge_ArgInfo and then gets
// can be overtaken by an execution thread that replaces the symbol in
// between; these forms read the dimensions and the values from one engine
// record and refuse, with a report, what does not fit instead of writing
// past the host's memory.
//
// A refused get changes nothing but its out-parameters: a global stays as
// it was, an argument stays in its list and the get cursor keeps the value
// it had before the call, so that the same call with larger memory reads the
// same thing.
#include <string.h>

#include <cstdint>
#include <limits>

#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "string_array_record.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;
using ge::core::ReportBufferTooSmall;
using ge::data::ReportInvalidArgument;

namespace {

// What a host's memory can take: nothing without memory or with a
// negative size.
size_t Usable(const void *memory, int size) {
  return memory != nullptr && size > 0 ? static_cast<size_t>(size) : 0;
}

size_t ElementCount(int rows, int cols) {
  if (rows <= 0 || cols <= 0) return 0;
  return static_cast<size_t>(rows) * static_cast<size_t>(cols);
}

void Store(int *out, size_t value) {
  constexpr size_t kLargest = static_cast<size_t>(std::numeric_limits<int>::max());
  if (out != nullptr) *out = static_cast<int>(value < kLargest ? value : kLargest);
}

void Store(int *out, int value) {
  if (out != nullptr) *out = value;
}

// The characters of a string record, never more than its size allows.
size_t TextLength(const GAUSS_String_t &string) {
  if (string.text == nullptr || string.size <= 1) return 0;
  return strnlen(string.text, static_cast<size_t>(string.size) - 1);
}

// The get cursor as it was before an argument get; put back when the get is
// refused for want of room.
class CursorBefore {
 public:
  CursorBefore() : saved_(ge::core::g_core.argGetIndex) {}
  void Restore() const { ge::core::g_core.argGetIndex = saved_; }

 private:
  int saved_;
};

int ReportTooSmall(const char *caller, size_t needed, size_t room, const char *unit) {
  return ReportBufferTooSmall(caller, static_cast<long long>(needed), static_cast<long long>(room),
                              unit);
}

// Stores the dimensions of a matrix that does not fit and reports.
int RefuseValues(const char *caller, int matrixRows, int matrixCols, size_t room, int *rows,
                 int *cols) {
  Store(rows, matrixRows);
  Store(cols, matrixCols);
  return ReportTooSmall(caller, ElementCount(matrixRows, matrixCols), room, "values");
}

// Copies the values of a matrix record the caller owns into data and
// stores its dimensions, or refuses when they do not fit; releases the
// record either way.
int FillValuesAndFree(GAUSS_Matrix_t *matrix, const char *caller, double *data, size_t room,
                      int *rows, int *cols) {
  size_t count = ElementCount(matrix->rows, matrix->cols);
  int status = 0;
  if (count > room) {
    status = RefuseValues(caller, matrix->rows, matrix->cols, room, rows, cols);
  } else {
    Store(rows, matrix->rows);
    Store(cols, matrix->cols);
    if (count > 0) memcpy(data, matrix->values, count * sizeof(double));
  }
  engine::GAUSS_FreeMatrix(matrix);
  return status;
}

// Stores the bytes a text needs, leaves the empty text in buffer when it
// has a byte, and reports.
int RefuseText(const char *caller, size_t needed, char *buffer, size_t room, int *neededSize) {
  Store(neededSize, needed);
  if (room >= 1) buffer[0] = '\0';
  return ReportTooSmall(caller, needed, room, "bytes");
}

// Copies `length` characters and a zero into buffer when they fit, or
// refuses.
int FillText(const char *text, size_t length, const char *caller, char *buffer, int bufferSize,
             int *neededSize) {
  size_t room = Usable(buffer, bufferSize);
  if (length + 1 > room) return RefuseText(caller, length + 1, buffer, room, neededSize);
  Store(neededSize, length + 1);
  memcpy(buffer, text, length);
  buffer[length] = '\0';
  return 0;
}

// Whether a StrStruct's table and block take an array of `count` elements
// and `packed` bytes; stores both needs and reports when they do not fit.
int CheckRecordRoom(const char *caller, const StrStruct *record, int textsCapacity, int blockSize,
                    size_t count, size_t packed, int *neededTexts, int *neededBlock) {
  Store(neededTexts, count);
  Store(neededBlock, packed);
  size_t tableRoom = Usable(record->texts, textsCapacity);
  size_t blockRoom = Usable(record->block, blockSize);
  if (count > tableRoom) return ReportTooSmall(caller, count, tableRoom, "text pointers");
  if (packed > blockRoom) return ReportTooSmall(caller, packed, blockRoom, "bytes");
  return 0;
}

void FillRecord(const GAUSS_StringArray_t &array, StrStruct *record) {
  record->rows = array.rows;
  record->cols = array.cols;
  if (ge::data::ElementCount(array) > 0) ge::data::Unpack(array, record->texts, record->block);
}

}  // namespace

GE_API(int) ge_MatGetSized(const char *name, double *data, int capacity, int *rows, int *cols) {
  constexpr char kCaller[] = "ge_MatGetSized";
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_Matrix_t *matrix = engine::GAUSS_GetMatrix(workspace, name);
  if (matrix == nullptr) return ge_ReportEngineError(kCaller);
  return FillValuesAndFree(matrix, kCaller, data, Usable(data, capacity), rows, cols);
}

GE_API(int)
ge_MatGetArgSized(int list, int index, double *data, int capacity, int *rows, int *cols) {
  constexpr char kCaller[] = "ge_MatGetArgSized";
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  CursorBefore cursor;
  index = ge::data::ResolveGetIndex(index);
  GAUSS_ArgList_t *results = slot->resultList;  // one list for every step below
  const GAUSS_ArgDescriptor_t *descriptor =
      ge::data::ResultArgument(results, index, GAUSS_TYPE_MATRIX, kCaller, kCaller);
  if (descriptor == nullptr) return 1;
  // The descriptor spares moving out what cannot fit; the values are
  // measured again on the record itself, which the list may have changed.
  size_t room = Usable(data, capacity);
  if (ElementCount(descriptor->rows, descriptor->cols) > room) {
    cursor.Restore();
    return RefuseValues(kCaller, descriptor->rows, descriptor->cols, room, rows, cols);
  }
  GAUSS_Matrix_t *matrix = engine::GAUSS_MoveArgToMatrix(results, index);
  if (matrix == nullptr) return ge_ReportEngineError(kCaller);
  if (ElementCount(matrix->rows, matrix->cols) > room) {
    int matrixRows = matrix->rows, matrixCols = matrix->cols;
    engine::GAUSS_MoveMatrixToArg(results, matrix, index);  // back where it was
    cursor.Restore();
    return RefuseValues(kCaller, matrixRows, matrixCols, room, rows, cols);
  }
  return FillValuesAndFree(matrix, kCaller, data, room, rows, cols);
}

GE_API(int) ge_StrGetSized(const char *name, char *buffer, int bufferSize, int *neededSize) {
  constexpr char kCaller[] = "ge_StrGetSized";
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_String_t *string = engine::GAUSS_GetString(workspace, name);
  if (string == nullptr) return ge_ReportEngineError(kCaller);
  int status = FillText(string->text, TextLength(*string), kCaller, buffer, bufferSize, neededSize);
  engine::GAUSS_FreeString(string);
  return status;
}

GE_API(int) ge_StrGetArgSized(int list, int index, char *buffer, int bufferSize, int *neededSize) {
  constexpr char kCaller[] = "ge_StrGetArgSized";
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  CursorBefore cursor;
  index = ge::data::ResolveGetIndex(index);
  GAUSS_ArgList_t *results = slot->resultList;
  const GAUSS_ArgDescriptor_t *descriptor =
      ge::data::ResultArgument(results, index, GAUSS_TYPE_STRING, kCaller, kCaller);
  if (descriptor == nullptr) return 1;
  size_t room = Usable(buffer, bufferSize);
  if (descriptor->size > 0 && static_cast<size_t>(descriptor->size) > room) {
    cursor.Restore();
    return RefuseText(kCaller, static_cast<size_t>(descriptor->size), buffer, room, neededSize);
  }
  GAUSS_String_t *string = engine::GAUSS_MoveArgToString(results, index);
  if (string == nullptr) return ge_ReportEngineError(kCaller);
  size_t length = TextLength(*string);
  if (length + 1 > room) {
    engine::GAUSS_MoveStringToArg(results, string, index);  // back where it was
    cursor.Restore();
    return RefuseText(kCaller, length + 1, buffer, room, neededSize);
  }
  int status = FillText(string->text, length, kCaller, buffer, bufferSize, neededSize);
  engine::GAUSS_FreeString(string);
  return status;
}

GE_API(int)
ge_StrArrayGetSized(const char *name, int row, int col, char *buffer, int bufferSize, int *length,
                    int *neededSize) {
  constexpr char kCaller[] = "ge_StrArrayGetSized";
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(workspace, name);
  if (array == nullptr) return ge_ReportEngineError(kCaller);
  size_t i = 0;
  int status = ge::data::LocateElement(*array, kCaller, row, col, &i);
  if (status == 0) {
    size_t characters;
    const char *text = ge::data::ElementText(*array, i, &characters);
    status = FillText(text, characters, kCaller, buffer, bufferSize, neededSize);
    if (status == 0) Store(length, array->table[i].length);
  }
  engine::GAUSS_FreeStringArray(array);
  return status;
}

GE_API(int)
ge_StrArrayGetArgSized(int list, int index, int row, int col, char *buffer, int bufferSize,
                       int *length, int *neededSize) {
  constexpr char kCaller[] = "ge_StrArrayGetArgSized";
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  CursorBefore cursor;
  // As ge_StrArrayGetArg: only element (1, 1) with index 0 moves on.
  if (index == 0 && row == 1 && col == 1) index = ge::core::g_core.argGetIndex + 1;
  ge::core::g_core.argGetIndex = index;
  GAUSS_ArgList_t *results = slot->resultList;
  if (ge::data::ResultArgument(results, index, GAUSS_TYPE_STRING_ARRAY, kCaller, kCaller) ==
      nullptr) {
    return 1;
  }
  GAUSS_StringArray_t *array = engine::GAUSS_CopyArgToStringArray(results, index);
  if (array == nullptr) return ge_ReportEngineError(kCaller);
  size_t i = 0;
  int status = ge::data::LocateElement(*array, kCaller, row, col, &i);
  if (status == 0) {
    size_t characters;
    const char *text = ge::data::ElementText(*array, i, &characters);
    status = FillText(text, characters, kCaller, buffer, bufferSize, neededSize);
    if (status == 0) {
      Store(length, array->table[i].length);
    } else {
      cursor.Restore();
    }
  }
  engine::GAUSS_FreeStringArray(array);
  return status;
}

GE_API(int)
gestrarraygetsized(const char *name, StrStruct *record, int textsCapacity, int blockSize,
                   int *neededTexts, int *neededBlock) {
  constexpr char kCaller[] = "gestrarraygetsized";
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  if (record == nullptr) return ReportInvalidArgument(kCaller);
  GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(workspace, name);
  if (array == nullptr) return ge_ReportEngineError(kCaller);
  int status =
      CheckRecordRoom(kCaller, record, textsCapacity, blockSize, ge::data::ElementCount(*array),
                      ge::data::PackedSize(*array), neededTexts, neededBlock);
  if (status == 0) FillRecord(*array, record);
  engine::GAUSS_FreeStringArray(array);
  return status;
}

GE_API(int)
gestrarraygetargsized(int list, int index, StrStruct *record, int textsCapacity, int blockSize,
                      int *neededTexts, int *neededBlock) {
  constexpr char kCaller[] = "gestrarraygetargsized";
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  CursorBefore cursor;
  index = ge::data::ResolveGetIndex(index);
  GAUSS_ArgList_t *results = slot->resultList;
  const GAUSS_ArgDescriptor_t *descriptor =
      ge::data::ResultArgument(results, index, GAUSS_TYPE_STRING_ARRAY, kCaller, kCaller);
  if (descriptor == nullptr) return 1;
  if (record == nullptr) return ReportInvalidArgument(kCaller);
  size_t describedSize = descriptor->size > 0 ? static_cast<size_t>(descriptor->size) : 0;
  if (CheckRecordRoom(kCaller, record, textsCapacity, blockSize,
                      ElementCount(descriptor->rows, descriptor->cols), describedSize, neededTexts,
                      neededBlock) != 0) {
    cursor.Restore();
    return 1;
  }
  GAUSS_StringArray_t *array = engine::GAUSS_MoveArgToStringArray(results, index);
  if (array == nullptr) return ge_ReportEngineError(kCaller);
  if (CheckRecordRoom(kCaller, record, textsCapacity, blockSize, ge::data::ElementCount(*array),
                      ge::data::PackedSize(*array), neededTexts, neededBlock) != 0) {
    engine::GAUSS_MoveStringArrayToArg(results, array, index);  // back where it was
    cursor.Restore();
    return 1;
  }
  FillRecord(*array, record);
  engine::GAUSS_FreeStringArray(array);
  return 0;
}
