// String arrays between host memory and globals or argument lists, in the
// packed form, the pointer-table form and element by element.
#include <string.h>

#include <cstdint>

#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "string_array_record.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;
using ge::data::ReportInvalidArgument;

namespace {

// The packed puts point into the host's block through a table of this many
// entries, kept on the stack; the element limit follows from it.
constexpr int kPointerTableSize = 8192;
constexpr int kMaxPackedElements = kPointerTableSize - 1;
constexpr char kTooManyElements[] = "Maximum number of string array elements = 8190";

int ElementCount(int rows, int cols) { return rows > 0 && cols > 0 ? rows * cols : 0; }

// Checks a packed put's dimensions and element limit and points the table's
// entries at the element texts of the host's block: element i starts after
// the lengths and zeros of the elements before it. Returns 1 after a report.
int BuildPointerTable(const char *caller, int rows, int cols, const char *block, const int *lengths,
                      char *(&table)[kPointerTableSize]) {
  if (!ge::data::ValidDimensions(rows, cols)) return ReportInvalidArgument(caller);
  int count = ElementCount(rows, cols);
  if (count > kMaxPackedElements) return ge_ReportError(0, caller, kTooManyElements);
  if (count > 0 && (block == nullptr || lengths == nullptr)) return ReportInvalidArgument(caller);
  size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] < 0) return ReportInvalidArgument(caller);
    table[i] = const_cast<char *>(block + offset);
    offset += static_cast<size_t>(lengths[i]) + 1;
  }
  return 0;
}

// Whether a StrStruct can take `count` elements: both memories are there.
bool CanReceive(const StrStruct *record, size_t count) {
  return record != nullptr &&
         (count == 0 || (record->texts != nullptr && record->block != nullptr));
}

// Unpacks an engine record into the host's record: rows, cols, the texts
// packed into block from offset 0 and the table pointing at them.
void FillRecord(const GAUSS_StringArray_t &array, StrStruct *record) {
  record->rows = array.rows;
  record->cols = array.cols;
  if (record->texts == nullptr || record->block == nullptr) return;
  ge::data::Unpack(array, record->texts, record->block);
}

// Copies element (row, col) of a record the caller owns into buffer and
// length, or reports which of the two is out of range; releases the record
// in either case. Returns 1 after a report.
int CopyElementAndFree(GAUSS_StringArray_t *array, const char *caller, int row, int col,
                       char *buffer, int *length) {
  size_t i = 0;
  int status = ge::data::LocateElement(*array, caller, row, col, &i);
  if (status == 0) {
    size_t characters;
    const char *text = ge::data::ElementText(*array, i, &characters);
    memcpy(buffer, text, characters);
    buffer[characters] = '\0';
    if (length != nullptr) *length = array->table[i].length;
  }
  engine::GAUSS_FreeStringArray(array);
  return status;
}

}  // namespace

GE_API(int) ge_StrArrayPut(const char *name, int rows, int cols, const char *block,
                           const int *lengths) {
  // The limit is tested before the workspace check, so a refusal here does
  // not reset the error state of an earlier call.
  char *table[kPointerTableSize];
  if (BuildPointerTable("ge_StrArrayPut", rows, cols, block, lengths, table) != 0) return 1;
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_StringArray_t *array = engine::GAUSS_StringArray(rows, cols, table);
  if (array == nullptr || engine::GAUSS_MoveStringArrayToGlobal(workspace, array, name) != 0) {
    return ge_ReportEngineError("ge_StrArrayPut");
  }
  return 0;
}

GE_API(int) ge_StrArrayPutArg(int list, int index, int rows, int cols, const char *block,
                              const int *lengths) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  int number = 0;
  if (!ge::data::MapPutIndex(slot->inputList, index, &number)) {
    return ReportInvalidArgument("ge_StrArrayPutArg");
  }
  char *table[kPointerTableSize];
  if (BuildPointerTable("ge_StrArrayPutArg", rows, cols, block, lengths, table) != 0) return 1;
  GAUSS_StringArray_t *array = engine::GAUSS_StringArray(rows, cols, table);
  if (array == nullptr || engine::GAUSS_MoveStringArrayToArg(slot->inputList, array, number) != 0) {
    return ge_ReportEngineError("ge_StrArrayPutArg");
  }
  return 0;
}

GE_API(int) gestrarrayput(const char *name, int rows, int cols, char **texts) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  if (!ge::data::ValidHostBlock(rows, cols, texts)) {
    return ReportInvalidArgument("geStrArrayPut");
  }
  GAUSS_StringArray_t *array = engine::GAUSS_StringArray(rows, cols, texts);
  if (array == nullptr || engine::GAUSS_MoveStringArrayToGlobal(workspace, array, name) != 0) {
    return ge_ReportEngineError("geStrArrayPut");
  }
  return 0;
}

GE_API(int) gestrarrayputarg(int list, int index, int rows, int cols, char **texts) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  int number = 0;
  if (!ge::data::MapPutIndex(slot->inputList, index, &number)) {
    return ReportInvalidArgument("geStrArrayPutArg");
  }
  if (!ge::data::ValidHostBlock(rows, cols, texts)) {
    return ReportInvalidArgument("geStrArrayPutArg");
  }
  GAUSS_StringArray_t *array = engine::GAUSS_StringArray(rows, cols, texts);
  int result =
      array != nullptr ? engine::GAUSS_CopyStringArrayToArg(slot->inputList, array, number) : 1;
  engine::GAUSS_FreeStringArray(array);
  if (result != 0) return ge_ReportEngineError("ge_StrArrayPutArg");
  return 0;
}

GE_API(int) ge_StrArrayGet(const char *name, int row, int col, char *buffer, int *length) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  if (buffer == nullptr) return ReportInvalidArgument("ge_StrArrayGet");
  GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(workspace, name);
  if (array == nullptr) return ge_ReportEngineError("ge_StrArrayGet");
  return CopyElementAndFree(array, "ge_StrArrayGet", row, col, buffer, length);
}

GE_API(int) ge_StrArrayGetArg(int list, int index, int row, int col, char *buffer, int *length) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  // Only a read of element (1, 1) with index 0 moves on to the next
  // argument; the other elements are read by the argument's number.
  if (index == 0 && row == 1 && col == 1) index = ge::core::g_core.argGetIndex + 1;
  ge::core::g_core.argGetIndex = index;
  if (ge::data::ResultArgument(slot->resultList, index, GAUSS_TYPE_STRING_ARRAY,
                               "ge_StrArrayGetArg", "ge_StrArrayGetArg") == nullptr) {
    return 1;
  }
  if (buffer == nullptr) return ReportInvalidArgument("ge_StrArrayGetArg");
  GAUSS_StringArray_t *array = engine::GAUSS_CopyArgToStringArray(slot->resultList, index);
  if (array == nullptr) return ge_ReportEngineError("ge_StrArrayGetArg");
  return CopyElementAndFree(array, "ge_StrArrayGetArg", row, col, buffer, length);
}

GE_API(int) gestrarrayget(const char *name, StrStruct *record) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  if (record == nullptr) return ReportInvalidArgument("ge_StrArrayGet");
  GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(workspace, name);
  if (array == nullptr) return ge_ReportEngineError("ge_StrArrayGet");
  if (!CanReceive(record, ge::data::ElementCount(*array))) {
    engine::GAUSS_FreeStringArray(array);
    return ReportInvalidArgument("ge_StrArrayGet");
  }
  FillRecord(*array, record);
  engine::GAUSS_FreeStringArray(array);
  return 0;
}

GE_API(int) gestrarraygetarg(int list, int index, StrStruct *record) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  index = ge::data::ResolveGetIndex(index);
  const GAUSS_ArgDescriptor_t *descriptor = ge::data::ResultArgument(
      slot->resultList, index, GAUSS_TYPE_STRING_ARRAY, "ge_StrArrayGetArg", "gestrarraygetarg");
  if (descriptor == nullptr) return 1;
  // Checked before the argument leaves the list, so that a refusal loses nothing.
  size_t count = static_cast<size_t>(ElementCount(descriptor->rows, descriptor->cols));
  if (!CanReceive(record, count)) return ReportInvalidArgument("gestrarraygetarg");
  GAUSS_StringArray_t *array = engine::GAUSS_MoveArgToStringArray(slot->resultList, index);
  if (array == nullptr) return ge_ReportEngineError("gestrGetArg");
  FillRecord(*array, record);
  engine::GAUSS_FreeStringArray(array);
  return 0;
}
