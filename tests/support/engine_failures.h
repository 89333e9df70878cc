// Engine failures on demand, generated from the list of engine functions.
//
// While an EngineFailures lives (on top of the EngineFake it is given, whose
// overrides are set first), the
// engine calls it is told to fail give the failure their function defines:
// a null handle or record, or a non-zero int result (the error number), with
// the engine's error number set first. Calls that are not failed go on to
// whatever the fake would have called.
//
//   vt::EngineFake engine;
//   vt::EngineFailures failures(engine);
//   failures.FailAt(vt::EngineFunction::GAUSS_CreateArgList, 2, false, 77);
//
// Functions without a result (the Free and Hook functions, GAUSS_SetError,
// GAUSS_Shutdown) and those that cannot fail (GAUSS_GetError, GAUSS_GetHome,
// GAUSS_ErrorText) are never failed.
#ifndef VANTREL_TESTS_SUPPORT_ENGINE_FAILURES_H
#define VANTREL_TESTS_SUPPORT_ENGINE_FAILURES_H

#include <string_view>
#include <vector>

#include "support/engine_fake.h"

namespace vt {

enum class EngineFunction {
#define VT_ENGINE_FUNCTION_(ret, name, params, args) name,
  GE_ENGINE_FUNCTIONS(VT_ENGINE_FUNCTION_)
#undef VT_ENGINE_FUNCTION_
};

inline constexpr int kEngineFunctionCount = 0
#define VT_ENGINE_FUNCTION_COUNT_(ret, name, params, args) +1
    GE_ENGINE_FUNCTIONS(VT_ENGINE_FUNCTION_COUNT_)
#undef VT_ENGINE_FUNCTION_COUNT_
    ;

// "GAUSS_Initialize" for EngineFunction::GAUSS_Initialize.
std::string_view NameOf(EngineFunction function);
// Whether the engine's contract lets a call of `function` fail.
bool CanFail(EngineFunction function);

class EngineFailures {
 public:
  explicit EngineFailures(EngineFake &fake);
  ~EngineFailures();
  EngineFailures(const EngineFailures &) = delete;
  EngineFailures &operator=(const EngineFailures &) = delete;

  // The n-th call of `function` from now fails with engine error `error`;
  // when `persistent`, every later call of it fails too. Replaces any
  // earlier plan.
  void FailAt(EngineFunction function, int n, bool persistent, int error);
  // The same for the k-th call of any engine function that can fail.
  void FailAtCall(int k, bool persistent, int error);
  // No call fails any more.
  void Stop();

  // Calls failed so far.
  int failed() const;
  // Calls of functions that can fail, made since the last plan.
  int failableCalls() const;

  // One failed call: the function, and the place in the bridge it was
  // called from (EngineFake::CallSite).
  struct Failure {
    EngineFunction function;
    const void *site;
  };
  std::vector<Failure> failures() const;

 private:
  EngineFake &fake_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_ENGINE_FAILURES_H
