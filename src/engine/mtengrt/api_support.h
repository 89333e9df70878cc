// What the exported functions share beyond the guard: finding the objects
// behind handles, and taking over the records that Move functions receive.
#ifndef VANTREL_ENGINE_MTENGRT_API_SUPPORT_H
#define VANTREL_ENGINE_MTENGRT_API_SUPPORT_H

#include <memory>

#include "errors.h"
#include "records.h"
#include "registry.h"

namespace mtengrt {

inline std::shared_ptr<Workspace> WorkspaceOf(const GAUSS_Workspace *handle) {
  return Registry::Instance().FindWorkspace(handle);
}

inline std::shared_ptr<ArgList> ArgListOf(const GAUSS_ArgList_t *handle) {
  return Registry::Instance().FindArgList(handle);
}

inline std::shared_ptr<Program> ProgramOf(const GAUSS_Program *handle) {
  return Registry::Instance().FindProgram(handle);
}

// Ownership of a record given to a Move function, taken before anything else
// can fail, so the record is freed whatever happens next. A pointer that is
// not an engine record fails with kInvalidRecord and stays the caller's:
// the engine can free only what it allocated.
template <typename Record>
std::unique_ptr<Record, RecordDeleter> TakeOver(Record *record) {
  if (record == nullptr) Fail(kNullArgument);
  if (!IsEngineRecord(record)) Fail(kInvalidRecord);
  return std::unique_ptr<Record, RecordDeleter>(record);
}

// A record given to a Copy function: checked, still the caller's.
template <typename Record>
const Record &Borrow(const Record *record) {
  if (record == nullptr) Fail(kNullArgument);
  CheckRecord(*record);
  return *record;
}

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_API_SUPPORT_H
