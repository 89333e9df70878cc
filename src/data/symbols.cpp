// Symbol inspection, emptying, and transfers of whole symbols inside the
// engine: global to global, global to argument, argument to argument,
// argument to global.
#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "registries.h"
#include "string_array_record.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;

namespace {

// Gate for the helpers below: their last branch takes whatever type is left over as a string or
// string array, so a type must be checked before it reaches them.
bool IsExchangeType(int type) {
  return type == GAUSS_TYPE_MATRIX || type == GAUSS_TYPE_STRING || type == GAUSS_TYPE_STRING_ARRAY;
}

// Empties a global of a known type: a matrix becomes 0 x 0, a string or a
// string array the empty string. Non-zero when the engine could not make the
// empty record or store it (its error number is then set).
int EmptyGlobal(GAUSS_Workspace *workspace, const char *name, int type) {
  if (type == GAUSS_TYPE_MATRIX) {
    // The empty matrix has no elements, hence the null data pointer. The Move takes the record
    // over, so this branch has nothing to release.
    GAUSS_Matrix_t *empty = engine::GAUSS_MatrixAlias(0, 0, nullptr);
    if (empty == nullptr) return 1;
    return engine::GAUSS_MoveMatrixToGlobal(workspace, empty, name);
  }
  GAUSS_String_t *empty = engine::GAUSS_String("");
  if (empty == nullptr) return 1;
  // A string array comes this way too and is overwritten from a string record. Copy, unlike Move,
  // leaves the record with this function, which therefore frees it whether or not the store
  // worked.
  int result = engine::GAUSS_CopyStringToGlobal(workspace, empty, name);
  engine::GAUSS_FreeString(empty);
  return result;
}

// Stores an engine record as a global; each Move takes the record over.
int StoreGlobal(GAUSS_Workspace *workspace, const char *name, int type, void *record) {
  // The type must be the one the record was taken with, since the void pointer carries no type and
  // the casts rely on it.
  switch (type) {
    case GAUSS_TYPE_MATRIX:
      return engine::GAUSS_MoveMatrixToGlobal(workspace, static_cast<GAUSS_Matrix_t *>(record),
                                              name);
    case GAUSS_TYPE_STRING:
      return engine::GAUSS_MoveStringToGlobal(workspace, static_cast<GAUSS_String_t *>(record),
                                              name);
    default:
      return engine::GAUSS_MoveStringArrayToGlobal(
          workspace, static_cast<GAUSS_StringArray_t *>(record), name);
  }
}

// Takes argument n of a result list as a record, copied or moved out; the
// caller names the engine step in its report.
void *TakeArgument(GAUSS_ArgList_t *list, int n, int type, bool copy) {
  // The record returned belongs to the caller, for a copy as well as a move. Null means that the
  // engine step failed.
  switch (type) {
    case GAUSS_TYPE_MATRIX:
      return copy ? engine::GAUSS_CopyArgToMatrix(list, n) : engine::GAUSS_MoveArgToMatrix(list, n);
    case GAUSS_TYPE_STRING:
      return copy ? engine::GAUSS_CopyArgToString(list, n) : engine::GAUSS_MoveArgToString(list, n);
    default:
      return copy ? engine::GAUSS_CopyArgToStringArray(list, n)
                  : engine::GAUSS_MoveArgToStringArray(list, n);
  }
}

// Picks the step name for a failed TakeArgument by type alone; copy and move share one name.
const char *TakeArgumentCaller(int type) {
  switch (type) {
    case GAUSS_TYPE_MATRIX:
      return "ge_ArgToMatrix";
    case GAUSS_TYPE_STRING:
      return "ge_ArgToString";
    default:
      return "ge_ArgToStringArray";
  }
}

}  // namespace

GE_API(int) ge_GlobalExist(const char *name, int *type) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  int found = engine::GAUSS_GetSymbolType(workspace, name);
  // A missing symbol is not an error here: the call still returns 0, and the host learns the
  // outcome from the type value.
  if (type != nullptr) *type = found;
  return 0;
}

GE_API(int) ge_SymGet(const char *name, int *type, int *rows, int *cols, int *size, int *attr) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  int found = engine::GAUSS_GetSymbolType(workspace, name);
  // Refused before the first store, so the host's variables keep their old values when the symbol
  // is missing.
  if (found <= 0) return ge_ReportError(0, "ge_SymGet", "Symbol not found");
  // Lets the host pass null for whichever outputs it does not need.
  auto store = [](int *target, int value) {
    if (target != nullptr) *target = value;
  };
  store(type, found);
  // Preset because no branch sets both: a matrix leaves size at 0, a string or string array leaves
  // attr at 0.
  store(size, 0);
  store(attr, 0);

  if (found == GAUSS_TYPE_MATRIX) {
    GAUSS_MatrixInfo_t info{};
    if (engine::GAUSS_GetMatrixInfo(workspace, &info, name) != 0) {
      return ge_ReportEngineError("ge_SymGet: MatrixInfo");
    }
    store(rows, info.rows);
    store(cols, info.cols);
    store(attr, info.attr);
    return 0;
  }
  if (found == GAUSS_TYPE_STRING) {
    GAUSS_String_t *string = engine::GAUSS_GetString(workspace, name);
    if (string == nullptr) return ge_ReportEngineError("ge_SymGet: GetString");
    store(rows, 1);
    store(cols, 1);
    store(size, string->size);
    engine::GAUSS_FreeString(string);
    return 0;
  }
  if (found == GAUSS_TYPE_STRING_ARRAY) {
    GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(workspace, name);
    if (array == nullptr) return ge_ReportEngineError("ge_SymGet: GetStringArray");
    store(rows, array->rows);
    store(cols, array->cols);
    // The size is what the host needs for the packed block, zeros included: the texts "ab" and ""
    // give 3 + 1 = 4.
    store(size, static_cast<int>(ge::data::PackedSize(*array)));
    engine::GAUSS_FreeStringArray(array);
    return 0;
  }
  return ge_ReportError(0, "ge_SymGet", "Invalid Type");
}

GE_API(int) ge_GlobalClear(const char *name) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  int type = engine::GAUSS_GetSymbolType(workspace, name);
  if (type == GAUSS_TYPE_NONE) return ge_ReportEngineError("ge_GlobalClear: Symbol not found");
  // Must come before EmptyGlobal, which would write an empty string over a global of some other
  // type.
  if (!IsExchangeType(type)) return ge_ReportError(0, "ge_GlobalClear", "Invalid type");
  if (EmptyGlobal(workspace, name, type) != 0) return ge_ReportEngineError("ge_GlobalClear");
  return 0;
}

GE_API(int) ge_GlobalToGlobal(int toWorkspace, const char *toName, int fromWorkspace,
                              const char *fromName, int copy) {
  // 0 stands for the current workspace and is replaced by its number first, so that the comparison
  // below sees real numbers. With workspace 2 current, from 0 and to 2 both become 2 and are
  // refused.
  if (fromWorkspace == 0) fromWorkspace = ge::core::g_core.currentWorkspace;
  if (toWorkspace == 0) toWorkspace = ge::core::g_core.currentWorkspace;
  GAUSS_Workspace *from = ge::data::CheckedWorkspace(fromWorkspace);
  if (from == nullptr) return 1;
  GAUSS_Workspace *to = ge::data::CheckedWorkspace(toWorkspace);
  if (to == nullptr) return 1;
  if (toWorkspace == fromWorkspace) {
    return ge_ReportError(0, "ge_GlobalToGlobal", "Workspaces cannot be the same");
  }
  // The copy comes first even for a move, so a failure here leaves the source global untouched.
  if (engine::GAUSS_CopyGlobal(to, toName, from, fromName) != 0) {
    return ge_ReportEngineError("ge_GlobalToGlobal");
  }
  // A flag other than 1 means a move, finished by emptying the source. The source stays defined as
  // an empty value rather than being deleted, and its type decides which empty value is written.
  if (copy == 1) return 0;
  int type = engine::GAUSS_GetSymbolType(from, fromName);
  if (type == GAUSS_TYPE_NONE) return ge_ReportEngineError("ge_GlobalToGlobal: Symbol not found");
  if (!IsExchangeType(type)) return ge_ReportError(0, "ge_GlobalPutArg", "Invalid type");
  if (EmptyGlobal(from, fromName, type) != 0) return ge_ReportEngineError("ge_GlobalToGlobal");
  return 0;
}

GE_API(int) ge_GlobalToArg(int list, int index, int workspace, const char *name, int copy) {
  GAUSS_Workspace *handle = ge::data::CheckedWorkspace(workspace);
  if (handle == nullptr) return 1;
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  int number = 0;
  // Workspace, list and index are settled before the global is read, so a refusal up to here
  // neither clears the global nor leaves a record behind.
  if (!ge::data::MapPutIndex(slot->inputList, index, &number)) {
    return ge::data::ReportInvalidArgument("ge_GlobalToArg");
  }
  int type = engine::GAUSS_GetSymbolType(handle, name);
  if (type == GAUSS_TYPE_NONE) return ge_ReportEngineError("ge_GlobalToArg: Symbol not found");

  if (type == GAUSS_TYPE_MATRIX) {
    // A matrix is moved unless the flag is exactly 1.
    GAUSS_Matrix_t *matrix = copy == 1 ? engine::GAUSS_GetMatrix(handle, name)
                                       : engine::GAUSS_GetMatrixAndClear(handle, name);
    if (matrix == nullptr) {
      return ge_ReportEngineError(copy == 1 ? "ge_GetMatrix" : "ge_GetMatrixAndClear");
    }
    if (engine::GAUSS_MoveMatrixToArg(slot->inputList, matrix, number) != 0) {
      return ge_ReportEngineError("ge_GlobalToArg");
    }
    // Done for both flags: when the matrix was moved, the fetch itself has already cleared the
    // global, so the emptying step at the end is not needed.
    return 0;
  }
  // A string or string array is copied unless the flag is exactly 0.
  if (type == GAUSS_TYPE_STRING) {
    GAUSS_String_t *string = engine::GAUSS_GetString(handle, name);
    if (string == nullptr) return ge_ReportEngineError("ge_GetString");
    if (engine::GAUSS_MoveStringToArg(slot->inputList, string, number) != 0) {
      return ge_ReportEngineError("ge_GlobalToArg");
    }
  } else if (type == GAUSS_TYPE_STRING_ARRAY) {
    GAUSS_StringArray_t *array = engine::GAUSS_GetStringArray(handle, name);
    if (array == nullptr) return ge_ReportEngineError("ge_GetStringArray");
    if (engine::GAUSS_MoveStringArrayToArg(slot->inputList, array, number) != 0) {
      return ge_ReportEngineError("ge_GlobalPutArg");
    }
  } else {
    return ge_ReportError(0, "ge_GlobalPutArg", "Invalid type");
  }
  // Emptied after the argument has been stored, so a failed store keeps the source text. The flag
  // is read differently from the matrix case: with copy 2 a matrix is moved, but a string is
  // copied and its global kept.
  if (copy == 0 && EmptyGlobal(handle, name, type) != 0) {
    return ge_ReportEngineError("ge_GlobalToArg");
  }
  return 0;
}

GE_API(int) ge_ArgToArg(int toList, int toIndex, int fromList, int fromIndex, int copy) {
  ge::core::ArgListSlot *from = ge::data::CheckedArgList(fromList);
  if (from == nullptr) return 1;
  ge::core::ArgListSlot *to = ge::data::CheckedArgList(toList);
  if (to == nullptr) return 1;
  int number = 0;
  if (!ge::data::MapPutIndex(to->inputList, toIndex, &number)) {
    return ge::data::ReportInvalidArgument("ge_ArgToArg");
  }
  // Arguments travel from the result list of one slot to the input list of the other. The target
  // index has been mapped to an argument number, while fromIndex goes to the engine as the host
  // gave it.
  int result = copy == 1
                   ? engine::GAUSS_CopyArgToArg(to->inputList, number, from->resultList, fromIndex)
                   : engine::GAUSS_MoveArgToArg(to->inputList, number, from->resultList, fromIndex);
  if (result != 0) return ge_ReportEngineError("ge_ArgToArg");
  return 0;
}

GE_API(int) ge_ArgToGlobal(int workspace, const char *name, int list, int index, int copy) {
  GAUSS_Workspace *handle = ge::data::CheckedWorkspace(workspace);
  if (handle == nullptr) return 1;
  // No default list here: 0 fails the check.
  if (ge_CheckArglistID(list) != 0) return 1;
  GAUSS_ArgList_t *results = ge::core::ArgList(list).resultList;
  // The descriptor may be read after this check has confirmed that the list holds the argument.
  if (!ge::data::HoldsArgument(results, index)) {
    return ge::data::ReportInvalidArgument("ge_ArgToGlobal");
  }
  int type = ge::data::Descriptor(results, index).type;
  if (!IsExchangeType(type)) return ge_ReportError(0, "ge_ArgToGlobal", "Invalid type");
  // The type was read beforehand because a move takes the argument out of the list. The same value
  // then steers both the take and the store, which keeps the untyped record matched to its cast.
  void *record = TakeArgument(results, index, type, copy == 1);
  if (record == nullptr) return ge_ReportEngineError(TakeArgumentCaller(type));
  // The global takes the record over, so a successful store leaves nothing to free, whether the
  // argument was copied or moved.
  if (StoreGlobal(handle, name, type, record) != 0) return ge_ReportEngineError("ge_ArgToGlobal");
  return 0;
}
