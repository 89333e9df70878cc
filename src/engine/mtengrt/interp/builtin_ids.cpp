/*
 * Looks up what is known of a built-in function in one constant table. A name found by FindBuiltin
 * gives an id, and InfoOf turns that id back into the name, argument limits and result count.
 */
#include "builtin_ids.h"

namespace mtengrt {
namespace interp {
namespace {

// Entries are matched to Builtin by position alone: reshape stands at index 2 because kReshape is
// 2. A new function therefore needs its entry at the same place as its enumerator; a missing one
// would leave a null name at the end, which FindBuiltin cannot compare. Results default to 1, so
// just eighv states its 2.
constexpr BuiltinInfo kInfo[kBuiltinCount] = {
    {"rows", 1, 1},     {"cols", 1, 1},   {"reshape", 3, 3},  {"zeros", 2, 2},   {"ones", 2, 2},
    {"eye", 1, 1},      {"seqa", 3, 3},   {"vec", 1, 1},      {"diag", 1, 1},    {"sumc", 1, 1},
    {"prodc", 1, 1},    {"meanc", 1, 1},  {"maxc", 1, 1},     {"minc", 1, 1},    {"cumsumc", 1, 1},
    {"stdc", 1, 1},     {"sortc", 2, 2},  {"inv", 1, 1},      {"invpd", 1, 1},   {"det", 1, 1},
    {"chol", 1, 1},     {"solpd", 2, 2},  {"olsqr", 2, 2},    {"sqrt", 1, 1},    {"exp", 1, 1},
    {"ln", 1, 1},       {"log", 1, 1},    {"abs", 1, 1},      {"round", 1, 1},   {"floor", 1, 1},
    {"ceil", 1, 1},     {"trunc", 1, 1},  {"miss", 2, 2},     {"missrv", 2, 2},  {"ismiss", 1, 1},
    {"ftos", 4, 4},     {"stof", 1, 1},   {"strlen", 1, 1},   {"lower", 1, 1},   {"upper", 1, 1},
    {"envget", 1, 1},   {"key", 0, 0},    {"keyw", 0, 0},     {"rndu", 2, 2},    {"rndn", 2, 2},
    {"cdfn", 1, 1},     {"cdfnc", 1, 1},  {"cdftc", 2, 2},    {"cdfchic", 2, 2}, {"cdffc", 3, 3},
    {"eigh", 1, 1},     {"svd", 1, 1},    {"rank", 1, 1},     {"median", 1, 1},  {"quantile", 2, 2},
    {"corrx", 1, 1},    {"vcx", 1, 1},    {"selif", 2, 2},    {"delif", 2, 2},   {"packr", 1, 1},
    {"rev", 1, 1},      {"unique", 1, 1}, {"cumprodc", 1, 1}, {"sumr", 1, 1},    {"trimr", 3, 3},
    {"eighv", 1, 1, 2},
};

}  // namespace

// The id is not checked, so it must lie in 0 .. kBuiltinCount - 1.
const BuiltinInfo &InfoOf(Builtin id) noexcept { return kInfo[id]; }

std::int32_t FindBuiltin(const std::string &key) noexcept {
  for (std::int32_t i = 0; i < kBuiltinCount; ++i) {
    if (key == kInfo[i].name) return i;
  }
  return -1;
}

}  // namespace interp
}  // namespace mtengrt
