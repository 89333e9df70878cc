// The argument-list registry: numbers 1..1024, each standing for a pair of
// engine lists (input and result), and the process-wide get cursor.
#include "core_state.h"
#include "engine_seam.h"
#include "errors.h"
#include "registries.h"
#include "vantrel_ge.h"

using ge::core::g_core;
using ge::core::kMaxArgListId;

namespace {

// Refuses 0, so a function that takes 0 for the current list has to replace it before this test.
bool InRange(int id) { return id >= 1 && id <= kMaxArgListId; }

// Leaves `created` alone: the caller must either put new lists in the slot or reset the flag.
void FreeLists(ge::core::ArgListSlot &slot) {
  ge::engine::GAUSS_FreeArgList(slot.inputList);
  ge::engine::GAUSS_FreeArgList(slot.resultList);
  slot.inputList = nullptr;
  slot.resultList = nullptr;
}

}  // namespace

GE_API(int) ge_CreateArgList(int id) {
  if (!InRange(id)) return ge_ReportError(0, "ge_CreateArgList", "Index out of range");
  g_core.currentArgList = id;
  // Both new lists exist before the slot is touched, so a failed allocation leaves an earlier pair
  // in place, though `id` is already the current list.
  GAUSS_ArgList_t *input = ge::engine::GAUSS_CreateArgList();
  if (input == nullptr) return ge_ReportEngineError("ge_CreateArgList");
  GAUSS_ArgList_t *result = ge::engine::GAUSS_CreateArgList();
  if (result == nullptr) {
    ge::engine::GAUSS_FreeArgList(input);  // the slot stays as it was
    return ge_ReportEngineError("ge_CreateArgList");
  }
  ge::core::ArgListSlot &slot = ge::core::ArgList(id);
  // Re-creating an id frees the lists it held, so nothing leaks.
  if (slot.created != 0) FreeLists(slot);
  slot.inputList = input;
  slot.resultList = result;
  slot.created = 1;
  // With the cursor at 0, index 0 in ge_ArgInfo means item 1.
  g_core.argGetIndex = 0;
  return 0;
}

GE_API(int) ge_ClearArgList(int id) {
  if (id == 0) id = g_core.currentArgList;
  if (!InRange(id)) return ge_ReportError(0, "ge_ClearArgList", "Index out of range");
  ge::core::ArgListSlot &slot = ge::core::ArgList(id);
  // Clearing an id that holds no lists succeeds and changes nothing.
  if (slot.created == 0) return 0;
  FreeLists(slot);
  // -1 fails InRange, so id 0 is refused until a list is created or set again.
  if (g_core.currentArgList == id) g_core.currentArgList = -1;
  slot.created = 0;
  return 0;
}

// The get cursor is not reset here; it belongs to the process, not to the list.
GE_API(int) ge_SetArgList(int id) {
  if (ge_CheckArglistID(id) != 0) return 1;
  g_core.currentArgList = id;
  return 0;
}

// Describes one item of the result list without moving the cursor: with the cursor at 2, index 0
// becomes 3 and reads descriptors[2]. Null output pointers are skipped.
GE_API(int) ge_ArgInfo(int id, int index, int *type, int *rows, int *cols, int *size, int *attr) {
  if (id == 0) id = g_core.currentArgList;
  if (ge_CheckArglistID(id) != 0) return 1;
  if (index == 0) index = g_core.argGetIndex + 1;
  const GAUSS_ArgList_t *list = ge::core::ArgList(id).resultList;
  if (index < 1 || index > list->count) {
    return ge_ReportError(0, "ge_ArgGet", "Invalid argument count");
  }
  const GAUSS_ArgDescriptor_t &descriptor = list->descriptors[index - 1];
  if (type != nullptr) *type = descriptor.type;
  if (rows != nullptr) *rows = descriptor.rows;
  if (cols != nullptr) *cols = descriptor.cols;
  if (size != nullptr) *size = descriptor.size;
  if (attr != nullptr) *attr = descriptor.attr;
  return 0;
}

// Empties the error text and lastStatus first, so even a successful check discards an earlier
// report.
int ge_CheckArglistID(int id) {
  ge::core::StartCheckedOperation();
  if (!InRange(id)) {
    ge::engine::GAUSS_SetError(ge::core::kEngineErrorInvalidId);
    return ge_ReportError(0, "ge_CheckArglistID", "Invalid AL ID");
  }
  if (ge::core::ArgList(id).created == 0) {
    ge::engine::GAUSS_SetError(ge::core::kEngineErrorArgListNotCreated);
    return ge_ReportError(0, "ge_CheckArglistID", "AL not yet created");
  }
  return 0;
}
