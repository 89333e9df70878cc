/*
 * Decides whether a text can name a global and, if not, fails with a message giving the reason.
 * CheckGlobalName tests for null, empty text, wrong form and keywords in that order, as the later
 * steps read the text without checking the pointer again. The keyword table is constant, so the
 * checks share no changing state.
 */
#include "names.h"

#include <cstdio>

#include "errors.h"
#include "interp/diagnostics.h"

namespace mtengrt {
namespace {

// Entries must be in lower case: IsKeyword compares exactly, against a key already lowered.
const char *const kKeywords[] = {
    "if",       "elseif",  "else",  "endif",  "do",   "while",   "until",    "endo",
    "for",      "endfor",  "proc",  "local",  "retp", "endp",    "break",    "continue",
    "print",    "format",  "clear", "output", "run",  "compile", "dlibrary", "dllcall",
    "errorlog", "rndseed", "end",   "stop",   "and",  "or",      "not",
};

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

std::string Lower(const char *name) {
  std::string key(name);
  for (char &c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The name in double quotes as a message shows it: cut short like any name,
// bytes that are not printable ASCII written as \xNN, so that blanks and
// stray bytes can be seen.
std::string Quoted(const char *name) {
  std::string shown = "\"";
  for (char c : interp::Shown(name)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      // Exactly fits a backslash, x, two digits and the terminator; the unsigned byte keeps 0xe9
      // from being sign-extended to more digits.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown + "\"";
}

}  // namespace

bool IsKeyword(const std::string &key) {
  for (const char *k : kKeywords) {
    if (key == k) return true;
  }
  return false;
}

bool HasNameForm(const char *name) {
  if (name == nullptr || !IsNameStart(name[0])) return false;
  std::size_t length = 1;
  while (name[length] != '\0') {
    // Counts as it scans: character 255 passes, character 256 fails.
    if (!IsNameChar(name[length]) || ++length > kMaxNameLength) return false;
  }
  return true;
}

void CheckGlobalName(const char *name) {
  if (name == nullptr) Fail(kNullArgument);
  if (*name == '\0') Fail(kInvalidName);
  if (!HasNameForm(name)) {
    // Counting stops at 256, enough to tell that a name is too long, which is reported ahead of
    // any bad character.
    std::size_t length = 0;
    while (name[length] != '\0' && length <= kMaxNameLength) ++length;
    const std::string why =
        length > kMaxNameLength
            ? " is longer than " + std::to_string(kMaxNameLength) + " characters"
            : " is not a letter or _ followed by letters, digits and _";
    interp::ThrowWhat(kInvalidName, Quoted(name) + why);
  }
  // Lowered first, so "While" is refused like "while".
  if (IsKeyword(Lower(name))) interp::ThrowWhat(kInvalidName, Quoted(name) + " is a keyword");
}

}  // namespace mtengrt
