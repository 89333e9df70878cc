// The built-in functions' bodies.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_BUILTINS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_BUILTINS_H

#include "../workspace.h"
#include "builtin_ids.h"
#include "ops.h"

namespace mtengrt {
namespace interp {

// Runs built-in `id` on `count` arguments (the parser has checked the
// count); rndu and rndn draw from the run's `random`. key and keyw call the
// calling thread's input hooks; no engine lock is held then.
Val CallBuiltin(Builtin id, const Val *args, int count, RandomGenerator &random);
// Runs built-in `id` of InfoOf(id).results results (more than one) into
// results[0..].
void CallBuiltinResults(Builtin id, const Val *args, int count, Val *results);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_BUILTINS_H
