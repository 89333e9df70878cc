// Exported functions: argument lists.
#include <memory>

#include "api_guard.h"
#include "api_support.h"
#include "arglist.h"
#include "errors.h"
#include "gauss_api.h"
#include "registry.h"
#include "value.h"

using mtengrt::ArgListOf;
using mtengrt::Guard;
using mtengrt::GuardStatus;
using mtengrt::SymbolType;
using mtengrt::Value;

namespace {

// Stores a record handed over by a Move function at target number n. The
// record is the engine's from the first line on, and freed if anything fails
// (also for a target number the list refuses).
template <typename Record>
int MoveToArg(GAUSS_ArgList_t *list, Record *record, int n) {
  return GuardStatus([&] {
    auto owned = mtengrt::TakeOver(record);
    // The lookup comes after the takeover on purpose: a freed or stale list handle makes it throw,
    // and the unwinding then frees the record that owned already holds.
    const auto target = ArgListOf(list);
    target->Put(n, Value::Adopt(std::move(owned)));
  });
}

}  // namespace

extern "C" {

GAUSS_ArgList_t *GAUSS_CreateArgList(void) {
  return Guard<GAUSS_ArgList_t *>(nullptr,
                                  [] { return mtengrt::Registry::Instance().AddArgList(); });
}

void GAUSS_FreeArgList(GAUSS_ArgList_t *list) { mtengrt::Registry::Instance().RemoveArgList(list); }

int GAUSS_MoveMatrixToArg(GAUSS_ArgList_t *list, GAUSS_Matrix_t *matrix, int n) {
  return MoveToArg(list, matrix, n);
}

int GAUSS_MoveStringToArg(GAUSS_ArgList_t *list, GAUSS_String_t *string, int n) {
  return MoveToArg(list, string, n);
}

int GAUSS_MoveStringArrayToArg(GAUSS_ArgList_t *list, GAUSS_StringArray_t *array, int n) {
  return MoveToArg(list, array, n);
}

int GAUSS_CopyStringArrayToArg(GAUSS_ArgList_t *list, GAUSS_StringArray_t *array, int n) {
  return GuardStatus([&] {
    const auto target = ArgListOf(list);
    // The array is only borrowed, and the list stores the engine's own copy, so the caller still
    // has to free its array whether or not the call succeeds.
    const GAUSS_StringArray_t &source = mtengrt::Borrow(array);
    target->Put(n, std::make_shared<Value>(mtengrt::CopyRecord(source)));
  });
}

GAUSS_Matrix_t *GAUSS_CopyArgToMatrix(GAUSS_ArgList_t *list, int n) {
  // The copy is a separate record, and release() gives it up to the caller as the last step. With
  // two arguments and n = 3, Get fails first and Guard returns null.
  return Guard<GAUSS_Matrix_t *>(nullptr,
                                 [&] { return ArgListOf(list)->Get(n)->CopyMatrix().release(); });
}

GAUSS_Matrix_t *GAUSS_MoveArgToMatrix(GAUSS_ArgList_t *list, int n) {
  return Guard<GAUSS_Matrix_t *>(nullptr, [&] {
    // Take is told the expected type, so a string at position n is refused there and never reaches
    // ReleaseMatrix. The value may be shared with globals or other lists, so its storage can be
    // handed over without a copy only when nothing else holds it.
    return Value::ReleaseMatrix(ArgListOf(list)->Take(n, SymbolType::kMatrix)).release();
  });
}

GAUSS_String_t *GAUSS_CopyArgToString(GAUSS_ArgList_t *list, int n) {
  return Guard<GAUSS_String_t *>(nullptr,
                                 [&] { return ArgListOf(list)->Get(n)->CopyString().release(); });
}

GAUSS_String_t *GAUSS_MoveArgToString(GAUSS_ArgList_t *list, int n) {
  return Guard<GAUSS_String_t *>(nullptr, [&] {
    return Value::ReleaseString(ArgListOf(list)->Take(n, SymbolType::kString)).release();
  });
}

GAUSS_StringArray_t *GAUSS_CopyArgToStringArray(GAUSS_ArgList_t *list, int n) {
  return Guard<GAUSS_StringArray_t *>(
      nullptr, [&] { return ArgListOf(list)->Get(n)->CopyStringArray().release(); });
}

GAUSS_StringArray_t *GAUSS_MoveArgToStringArray(GAUSS_ArgList_t *list, int n) {
  return Guard<GAUSS_StringArray_t *>(nullptr, [&] {
    return Value::ReleaseStringArray(ArgListOf(list)->Take(n, SymbolType::kStringArray)).release();
  });
}

int GAUSS_CopyArgToArg(GAUSS_ArgList_t *toList, int toN, GAUSS_ArgList_t *fromList, int fromN) {
  return GuardStatus([&] {
    // The source value is fetched before the target is changed, so a bad fromN changes nothing and
    // both handles may name one list. Copying argument 1 of a three-argument list onto itself with
    // toN = 0 gives a fourth argument that shares the first one's value.
    const auto source = ArgListOf(fromList);
    const auto target = ArgListOf(toList);
    // Values never change, so the copy shares the source's storage.
    target->Put(toN, source->Get(fromN));
  });
}

int GAUSS_MoveArgToArg(GAUSS_ArgList_t *toList, int toN, GAUSS_ArgList_t *fromList, int fromN) {
  return GuardStatus([&] {
    const auto source = ArgListOf(fromList);
    const auto target = ArgListOf(toList);
    // Both lists go into one call because a separate Take and Put could lose the value: a toN
    // refused by Put would be noticed only after the source had given it up. Moving argument 2 to
    // toN = 0 of another list appends it there, while the source keeps its count and holds no
    // value at 2.
    mtengrt::ArgList::Move(*target, toN, *source, fromN);
  });
}

}  // extern "C"
