// Program text to a compiled unit. Names are resolved here: inside a
// procedure its arguments and locals become frame slots, every other name a
// global of the unit (bound to the workspace's cell later); calls of known
// built-in functions get their id, other calls are looked up by name when
// they run, so a procedure may be defined by a later program.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_PARSER_H
#define VANTREL_ENGINE_MTENGRT_INTERP_PARSER_H

#include <cstddef>
#include <memory>

#include "ast.h"
#include "limits.h"

namespace mtengrt {
namespace interp {

// Fails with ProgramError (kSyntaxError, kNestingTooDeep,
// kMisplacedStatement) naming the line.
std::shared_ptr<const Unit> Compile(const char *text, std::size_t length);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_PARSER_H
