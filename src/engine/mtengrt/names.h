// What a symbol name of the engine may be: a letter or an underscore, then
// letters, digits and underscores, at most kMaxNameLength characters, and no
// keyword. Only such a name can be reached from a program, so the functions
// that store a global refuse any other.
#ifndef VANTREL_ENGINE_MTENGRT_NAMES_H
#define VANTREL_ENGINE_MTENGRT_NAMES_H

#include <cstddef>
#include <string>

namespace mtengrt {

// The longest symbol name. The bridge keeps its own copy of the name rule
// (ge::core::IsEngineName, without the keywords); the two must agree.
constexpr std::size_t kMaxNameLength = 255;

// True for a keyword of the language; `key` is in lower case.
bool IsKeyword(const std::string &key);

// True when `name` has the form of a name (keywords are not checked).
bool HasNameForm(const char *name);

// Fails with kNullArgument for null and with kInvalidName, and a text that
// shows the name and says what is wrong with it, for anything a program
// could not use as a global's name.
void CheckGlobalName(const char *name);

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_NAMES_H
