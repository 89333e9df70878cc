/*
 * Makes chosen engine calls fail by laying a generated wrapper over the fake's override of each
 * function that can fail. A call reaches the fake's counting function first, then the wrapper,
 * which asks ShouldFail to weigh it against the current plan. A failed call frees any record
 * handed over, sets the engine error and returns the failure value; other calls go on to the
 * earlier override or the real engine. The plan, counters and saved overrides are globals because
 * plain function pointers carry no object, so only one EngineFailures may live at a time, inside
 * the lifetime of its fake.
 */
#include "support/engine_failures.h"

#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace vt {

namespace {

// Built from the same list as the EngineFunction enum, so an enum value is also the index into
// this table and the next.
constexpr std::string_view kNames[] = {
#define VT_NAME_(ret, name, params, args) #name,
    GE_ENGINE_FUNCTIONS(VT_NAME_)
#undef VT_NAME_
};

constexpr bool kReturnsResult[] = {
#define VT_RETURNS_(ret, name, params, args) !std::is_void_v<ret>,
    GE_ENGINE_FUNCTIONS(VT_RETURNS_)
#undef VT_RETURNS_
};

int IndexOf(EngineFunction function) { return static_cast<int>(function); }

struct Plan {
  int function = -1;  // the index of the function failed, -1 for any
  int n = 0;          // 0: nothing fails
  bool persistent = false;
  int error = 0;
};

// Guards the plan, the counters and the failure list. g_next is written without it, so install and
// remove the failures while no other thread is calling the engine.
std::mutex g_mutex;
EngineFailures *g_current = nullptr;
Plan g_plan;
int g_calls = 0;     // calls counted by the plan
int g_failable = 0;  // calls of failable functions since the plan
std::vector<EngineFailures::Failure> g_failures;
// What each failable function called before the failures were installed.
ge::engine::Api g_next{};

// Whether this call of function `index` fails; counts it and records it.
bool ShouldFail(int index, int *error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!CanFail(static_cast<EngineFunction>(index))) return false;
  // Counted before the plan is looked at, so a run in which nothing fails still tells how many
  // positions FailAtCall can be given.
  ++g_failable;
  if (g_plan.n == 0 || (g_plan.function != -1 && g_plan.function != index)) return false;
  int call = ++g_calls;
  // With n = 2, call 1 passes, call 2 fails, and call 3 passes unless the plan is persistent.
  if (call < g_plan.n || (call > g_plan.n && !g_plan.persistent)) return false;
  // The fake's counting function stored the call site on this same thread just before, so it
  // belongs to this call.
  g_failures.push_back({static_cast<EngineFunction>(index), EngineFake::CallSite()});
  *error = g_plan.error;
  return true;
}

// The result of a failed call: null, GAUSS_TYPE_NONE for the symbol type,
// else the error number.
template <typename Result>
Result FailureResult(EngineFunction function, int error) {
  // Wrappers are generated for void functions too, so this must compile for them although they are
  // never failed.
  if constexpr (std::is_void_v<Result>) {
    return;
  } else if constexpr (std::is_pointer_v<Result>) {
    return nullptr;
  } else {
    // GAUSS_GetSymbolType returns a type, so an error number would be read as one.
    return function == EngineFunction::GAUSS_GetSymbolType ? GAUSS_TYPE_NONE : error;
  }
}

// The Move functions take over the record they are given, also when they
// fail: a failed one frees it, as the engine would.
bool TakesRecordOver(EngineFunction function) {
  switch (function) {
    case EngineFunction::GAUSS_MoveMatrixToGlobal:
    case EngineFunction::GAUSS_MoveStringToGlobal:
    case EngineFunction::GAUSS_MoveStringArrayToGlobal:
    case EngineFunction::GAUSS_MoveMatrixToArg:
    case EngineFunction::GAUSS_MoveStringToArg:
    case EngineFunction::GAUSS_MoveStringArrayToArg:
      return true;
    default:
      return false;
  }
}
void Release(GAUSS_Matrix_t *matrix) { EngineFake::Current().real().GAUSS_FreeMatrix(matrix); }
void Release(GAUSS_String_t *string) { EngineFake::Current().real().GAUSS_FreeString(string); }
void Release(GAUSS_StringArray_t *array) {
  EngineFake::Current().real().GAUSS_FreeStringArray(array);
}
// Takes the arguments that aren't records, such as names, and leaves them alone; the exact
// overloads above win for records.
template <typename Other>
void Release(Other) {}
template <typename... Arguments>
void ReleaseTakenOver(EngineFunction function, Arguments... arguments) {
  if (TakesRecordOver(function)) (Release(arguments), ...);
}

// The list's args is a parenthesised argument list, so writing it after the lambda or after next
// forms a call. Freeing and GAUSS_SetError go through real(), which keeps them out of the fake's
// counts and out of the plan. The error is set after the free, so the planned number is the last
// one written.
#define VT_FAILING_(ret, name, params, args)                                                \
  ret Failing_##name params {                                                               \
    int error = 0;                                                                          \
    if (ShouldFail(IndexOf(EngineFunction::name), &error)) {                                \
      [](auto... arguments) { ReleaseTakenOver(EngineFunction::name, arguments...); } args; \
      EngineFake::Current().real().GAUSS_SetError(error);                                   \
      return FailureResult<ret>(EngineFunction::name, error);                               \
    }                                                                                       \
    auto *next = g_next.name != nullptr ? g_next.name : EngineFake::Current().real().name;  \
    return next args;                                                                       \
  }
GE_ENGINE_FUNCTIONS(VT_FAILING_)
#undef VT_FAILING_

}  // namespace

std::string_view NameOf(EngineFunction function) { return kNames[IndexOf(function)]; }

bool CanFail(EngineFunction function) {
  return kReturnsResult[IndexOf(function)] && function != EngineFunction::GAUSS_GetError &&
         function != EngineFunction::GAUSS_GetHome && function != EngineFunction::GAUSS_ErrorText;
}

EngineFailures::EngineFailures(EngineFake &fake) : fake_(fake) {
  if (g_current != nullptr) std::abort();  // one at a time
  g_current = this;
  // Drops any plan that an earlier object left in the globals.
  Stop();
// The old override is saved even when null; the wrapper then falls back to the real engine. An
// override set after this point would replace the wrapper, and its function could no longer be
// failed.
#define VT_INSTALL_(ret, name, params, args) \
  if (CanFail(EngineFunction::name)) {       \
    g_next.name = fake_.overrides.name;      \
    fake_.overrides.name = &Failing_##name;  \
  }
  GE_ENGINE_FUNCTIONS(VT_INSTALL_)
#undef VT_INSTALL_
}

EngineFailures::~EngineFailures() {
// Puts the saved overrides back, writing to the fake, which must therefore still exist.
#define VT_UNINSTALL_(ret, name, params, args) \
  if (CanFail(EngineFunction::name)) fake_.overrides.name = g_next.name;
  GE_ENGINE_FUNCTIONS(VT_UNINSTALL_)
#undef VT_UNINSTALL_
  g_next = {};
  g_current = nullptr;
}

void EngineFailures::FailAt(EngineFunction function, int n, bool persistent, int error) {
  // An n of 0 means no plan, and an error of 0 would look like success from a function that
  // returns an int.
  if (!CanFail(function) || n < 1 || error == 0) std::abort();  // a plan that fails nothing
  std::lock_guard<std::mutex> lock(g_mutex);
  g_plan = {IndexOf(function), n, persistent, error};
  g_calls = g_failable = 0;
  g_failures.clear();
}

void EngineFailures::FailAtCall(int k, bool persistent, int error) {
  if (k < 1 || error == 0) std::abort();
  std::lock_guard<std::mutex> lock(g_mutex);
  // The -1 matches every function that can fail, so k counts across all of them together.
  g_plan = {-1, k, persistent, error};
  g_calls = g_failable = 0;
  g_failures.clear();
}

void EngineFailures::Stop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only the plan goes; the counts and recorded failures stay readable until the next plan.
  g_plan = {};
}

int EngineFailures::failed() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_failures.size());
}

int EngineFailures::failableCalls() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_failable;
}

std::vector<EngineFailures::Failure> EngineFailures::failures() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_failures;
}

}  // namespace vt
