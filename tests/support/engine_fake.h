// Test double for the engine seam: while an EngineFake lives, every engine
// call of the bridge is counted, and calls whose entry in `overrides` is set
// go to that function instead of the engine.
//
// Overrides are plain function pointers (captureless lambdas); inside one,
// EngineFake::Current().Calls(...) already counts the call being made, so
// "the second GAUSS_CreateArgList fails" reads
//   fake.overrides.GAUSS_CreateArgList = []() -> GAUSS_ArgList_t * {
//     auto &f = vt::EngineFake::Current();
//     return f.Calls("GAUSS_CreateArgList") == 2 ? nullptr
//                                               : f.real().GAUSS_CreateArgList();
//   };
#ifndef VANTREL_TESTS_SUPPORT_ENGINE_FAKE_H
#define VANTREL_TESTS_SUPPORT_ENGINE_FAKE_H

#include <string_view>

#include "engine_seam.h"

namespace vt {

class EngineFake {
 public:
  EngineFake();
  ~EngineFake();
  EngineFake(const EngineFake &) = delete;
  EngineFake &operator=(const EngineFake &) = delete;

  // The fake installed now; only one lives at a time.
  static EngineFake &Current();

  // Calls of the engine function `name` (e.g. "GAUSS_Initialize") since
  // the fake was installed, and calls of all of them.
  int Calls(std::string_view name) const;
  int TotalCalls() const;

  // Where in the bridge the calling thread's latest engine call was made:
  // the return address of the call through the seam, one per call site of
  // an optimised build (a site the compiler copies, or a call in tail
  // position, may give another address).
  static const void *CallSite();

  // The engine functions that were in use before the fake.
  const ge::engine::Api &real() const { return saved_; }

  // Non-null entries replace the engine function of that name.
  ge::engine::Api overrides{};

 private:
  ge::engine::Api saved_;
};

}  // namespace vt

#endif  // VANTREL_TESTS_SUPPORT_ENGINE_FAKE_H
