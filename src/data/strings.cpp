// Strings between host memory and globals or argument lists.
#include <string.h>

#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;

namespace {

// Copies the text of a record the caller owns with its zero, never more
// than the record's size, then releases the record.
void CopyOutAndFree(GAUSS_String_t *string, char *buffer) {
  // The size counts the closing zero, so size 6 yields at most 5 characters. A size of 0 or less
  // is taken as 1, which keeps size - 1 from wrapping round to a huge bound.
  size_t size = string->size > 0 ? static_cast<size_t>(string->size) : 1;
  size_t length = string->text != nullptr ? strnlen(string->text, size - 1) : 0;
  if (length > 0) memcpy(buffer, string->text, length);
  buffer[length] = '\0';
  engine::GAUSS_FreeString(string);
}

}  // namespace

GE_API(int) ge_StrPut(const char *name, const char *text) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_String_t *string = engine::GAUSS_String(text);
  // The Move hands the record to the global, so it is not released here after success.
  if (string == nullptr || engine::GAUSS_MoveStringToGlobal(workspace, string, name) != 0) {
    return ge_ReportEngineError("ge_StrPut");
  }
  return 0;
}

GE_API(int) ge_StrPutArg(int list, int index, const char *text) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  int number = 0;
  // The index is mapped before the string record is made, so a refused index leaves nothing to
  // release.
  if (!ge::data::MapPutIndex(slot->inputList, index, &number)) {
    return ge::data::ReportInvalidArgument("ge_StrPutArg");
  }
  GAUSS_String_t *string = engine::GAUSS_String(text);
  if (string == nullptr || engine::GAUSS_MoveStringToArg(slot->inputList, string, number) != 0) {
    return ge_ReportEngineError("ge_StrPutArg");
  }
  return 0;
}

GE_API(int) ge_StrSize(const char *name, int *size) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  GAUSS_String_t *string = engine::GAUSS_GetString(workspace, name);
  if (string == nullptr) return ge_ReportEngineError("ge_StrGet");
  // This is the record's own size field, the same one that bounds the copy in ge_StrGet, not a
  // fresh count of characters.
  if (size != nullptr) *size = string->size;
  engine::GAUSS_FreeString(string);
  return 0;
}

// The buffer comes without a capacity. The host must provide as many bytes as the record's size,
// and at least 1, because the zero is written even for an empty text.
GE_API(int) ge_StrGet(const char *name, char *buffer) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  if (buffer == nullptr) return ge::data::ReportInvalidArgument("ge_StrGet");
  GAUSS_String_t *string = engine::GAUSS_GetString(workspace, name);
  if (string == nullptr) return ge_ReportEngineError("ge_StrGet");
  CopyOutAndFree(string, buffer);
  return 0;
}

GE_API(int) ge_StrGetArg(int list, int index, char *buffer) {
  ge::core::ArgListSlot *slot = ge::data::CheckedArgList(list);
  if (slot == nullptr) return 1;
  // The resolved index replaces the host's one, so that the type check and the move address the
  // same argument.
  index = ge::data::ResolveGetIndex(index);
  if (ge::data::ResultArgument(slot->resultList, index, GAUSS_TYPE_STRING, "ge_StrGetArg",
                               "ge_StrGetArg") == nullptr) {
    return 1;
  }
  // Tested before the move, so a null buffer does not cost the list its argument.
  if (buffer == nullptr) return ge::data::ReportInvalidArgument("ge_StrGetArg");
  GAUSS_String_t *string = engine::GAUSS_MoveArgToString(slot->resultList, index);
  if (string == nullptr) return ge_ReportEngineError("ge_StrGetArg");
  CopyOutAndFree(string, buffer);
  return 0;
}
