// Exported functions: workspaces and their globals.
#include <memory>

#include "api_guard.h"
#include "api_support.h"
#include "errors.h"
#include "gauss_api.h"
#include "interp/diagnostics.h"
#include "registry.h"
#include "value.h"

using mtengrt::Fail;
using mtengrt::FailUndefined;
using mtengrt::Guard;
using mtengrt::GuardStatus;
using mtengrt::SymbolType;
using mtengrt::Value;
using mtengrt::ValuePtr;
using mtengrt::WorkspaceOf;

namespace {

// The value of global `name`, or kUndefinedSymbol.
ValuePtr FindGlobal(GAUSS_Workspace *workspace, const char *name) {
  ValuePtr value = WorkspaceOf(workspace)->Find(name);
  if (!value) FailUndefined(name);
  return value;
}

// Stores a record handed over by a Move function as global `name`. The record
// is the engine's from the first line on, and freed if anything fails.
template <typename Record>
int MoveToGlobal(GAUSS_Workspace *workspace, Record *record, const char *name) {
  return GuardStatus([&] {
    auto owned = mtengrt::TakeOver(record);
    const auto target = WorkspaceOf(workspace);
    target->Store(name, Value::Adopt(std::move(owned)));
  });
}

}  // namespace

extern "C" {

GAUSS_Workspace *GAUSS_CreateWorkspace(const char *name) {
  return Guard<GAUSS_Workspace *>(nullptr, [&] {
    // The name only labels the workspace; a null name gives an unnamed one.
    return mtengrt::Registry::Instance().AddWorkspace(name != nullptr ? name : "");
  });
}

void GAUSS_FreeWorkspace(GAUSS_Workspace *workspace) {
  mtengrt::Registry::Instance().RemoveWorkspace(workspace);
}

// No such symbol is the answer 0, and the error number and text say which
// symbol was missing, for a caller that reports it.
int GAUSS_GetSymbolType(GAUSS_Workspace *workspace, const char *name) {
  return Guard(static_cast<int>(GAUSS_TYPE_NONE), [&] {
    const ValuePtr value = WorkspaceOf(workspace)->Find(name);
    if (!value) FailUndefined(name);
    return static_cast<int>(value->type());
  });
}

GAUSS_Matrix_t *GAUSS_GetMatrix(GAUSS_Workspace *workspace, const char *name) {
  return Guard<GAUSS_Matrix_t *>(
      nullptr, [&] { return FindGlobal(workspace, name)->CopyMatrix().release(); });
}

GAUSS_Matrix_t *GAUSS_GetMatrixAndClear(GAUSS_Workspace *workspace, const char *name) {
  return Guard<GAUSS_Matrix_t *>(nullptr, [&] {
    ValuePtr empty = Value::EmptyMatrix();
    ValuePtr old = WorkspaceOf(workspace)->Exchange(name, SymbolType::kMatrix, std::move(empty));
    return Value::ReleaseMatrix(std::move(old)).release();
  });
}

GAUSS_String_t *GAUSS_GetString(GAUSS_Workspace *workspace, const char *name) {
  return Guard<GAUSS_String_t *>(
      nullptr, [&] { return FindGlobal(workspace, name)->CopyString().release(); });
}

GAUSS_StringArray_t *GAUSS_GetStringArray(GAUSS_Workspace *workspace, const char *name) {
  return Guard<GAUSS_StringArray_t *>(
      nullptr, [&] { return FindGlobal(workspace, name)->CopyStringArray().release(); });
}

int GAUSS_GetMatrixInfo(GAUSS_Workspace *workspace, GAUSS_MatrixInfo_t *info, const char *name) {
  return GuardStatus([&] {
    if (info == nullptr) Fail(mtengrt::kNullArgument);
    const ValuePtr value = FindGlobal(workspace, name);
    mtengrt::RequireType(*value, SymbolType::kMatrix);
    info->rows = value->matrix().rows;
    info->cols = value->matrix().cols;
    info->attr = 0;  // the engine has real matrices only
  });
}

int GAUSS_MoveMatrixToGlobal(GAUSS_Workspace *workspace, GAUSS_Matrix_t *matrix, const char *name) {
  return MoveToGlobal(workspace, matrix, name);
}

int GAUSS_MoveStringToGlobal(GAUSS_Workspace *workspace, GAUSS_String_t *string, const char *name) {
  return MoveToGlobal(workspace, string, name);
}

int GAUSS_MoveStringArrayToGlobal(GAUSS_Workspace *workspace, GAUSS_StringArray_t *array,
                                  const char *name) {
  return MoveToGlobal(workspace, array, name);
}

int GAUSS_CopyStringToGlobal(GAUSS_Workspace *workspace, GAUSS_String_t *string, const char *name) {
  return GuardStatus([&] {
    const auto target = WorkspaceOf(workspace);
    const GAUSS_String_t &source = mtengrt::Borrow(string);
    target->Store(name, std::make_shared<Value>(mtengrt::CopyRecord(source)));
  });
}

int GAUSS_CopyGlobal(GAUSS_Workspace *toWorkspace, const char *toName,
                     GAUSS_Workspace *fromWorkspace, const char *fromName) {
  return GuardStatus([&] {
    const auto target = WorkspaceOf(toWorkspace);
    // Values never change, so the copy shares the source's storage.
    target->Store(toName, FindGlobal(fromWorkspace, fromName));
  });
}

int GAUSS_PutDouble(GAUSS_Workspace *workspace, double value, const char *name) {
  return GuardStatus([&] {
    const auto target = WorkspaceOf(workspace);
    target->Store(name, Value::Scalar(value));
  });
}

}  // extern "C"
