#include "support/engine_fake.h"

#include <atomic>
#include <cstdlib>

namespace vt {

namespace {

enum FunctionIndex {
#define VT_INDEX_(ret, name, params, args) k_##name,
  GE_ENGINE_FUNCTIONS(VT_INDEX_)
#undef VT_INDEX_
      kFunctionCount
};

constexpr std::string_view kNames[] = {
#define VT_NAME_(ret, name, params, args) #name,
    GE_ENGINE_FUNCTIONS(VT_NAME_)
#undef VT_NAME_
};

std::atomic<int> g_calls[kFunctionCount];
EngineFake *g_current = nullptr;
thread_local const void *g_callSite = nullptr;

#if defined(__OPTIMIZE__)
// The seam's forwarders are inlined into the bridge: our caller is the site.
#define VT_CALL_SITE_() __builtin_return_address(0)
#else
// Unoptimised, the call comes through the forwarder's own frame; frame
// pointers are kept at this level, so looking one frame further is safe.
#pragma GCC diagnostic ignored "-Wframe-address"
#define VT_CALL_SITE_() __builtin_return_address(1)
#endif

#define VT_COUNTED_(ret, name, params, args)                                                       \
  ret Counted_##name params {                                                                      \
    g_calls[k_##name]++;                                                                           \
    g_callSite = VT_CALL_SITE_();                                                                  \
    auto *function =                                                                               \
        g_current->overrides.name != nullptr ? g_current->overrides.name : g_current->real().name; \
    return function args;                                                                          \
  }
GE_ENGINE_FUNCTIONS(VT_COUNTED_)
#undef VT_COUNTED_

}  // namespace

EngineFake::EngineFake() : saved_(ge::engine::g_api) {
  if (g_current != nullptr) std::abort();  // one fake at a time
  for (auto &calls : g_calls) calls = 0;
  g_current = this;
#define VT_INSTALL_(ret, name, params, args) ge::engine::g_api.name = &Counted_##name;
  GE_ENGINE_FUNCTIONS(VT_INSTALL_)
#undef VT_INSTALL_
}

EngineFake::~EngineFake() {
  ge::engine::g_api = saved_;
  g_current = nullptr;
}

EngineFake &EngineFake::Current() { return *g_current; }

const void *EngineFake::CallSite() { return g_callSite; }

int EngineFake::Calls(std::string_view name) const {
  for (int i = 0; i < kFunctionCount; ++i) {
    if (kNames[i] == name) return g_calls[i];
  }
  std::abort();  // a misspelt name would make every count 0
}

int EngineFake::TotalCalls() const {
  int total = 0;
  for (const auto &calls : g_calls) total += calls;
  return total;
}

}  // namespace vt
