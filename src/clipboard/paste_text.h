// Reading pasted text: its lines, the letter test, and whether it is a
// block of numbers that the engine can take as a brace list.
#ifndef VANTREL_CLIPBOARD_PASTE_TEXT_H
#define VANTREL_CLIPBOARD_PASTE_TEXT_H

#include <cstddef>

namespace ge::clipboard {

// The number of non-empty pieces between line feeds: runs of line feeds
// separate like one, line feeds at either end add nothing, and a piece
// holding only a carriage return counts.
size_t CountLines(const char *text, size_t length);

// True when some byte's low seven bits are an ASCII letter (so bytes 128 to
// 255 count when the byte less 128 is a letter).
bool HasLetter(const char *text, size_t length);

// What a text without a letter becomes.
enum class PastedForm {
  kText,          // not a block of numbers: stored as a string
  kNumbers,       // every line holds the same count (at least one) of numbers
  kUnevenNumbers  // numbers, but lines with different counts: refused
};

// Classifies a text that HasLetter found no letter in. A block of numbers
// holds only numbers, blanks, tabs and line ends (a carriage return only
// before a line feed or at the very end), each number an optional sign and
// digits with an optional point, or a point alone (the missing value): the
// engine reads each such word as exactly one element of a brace list, so
// the counts here are the counts the engine sees. Anything else, braces and
// semicolons among it, never reaches the compiler.
PastedForm ClassifyLetterless(const char *text, size_t length);

}  // namespace ge::clipboard

#endif  // VANTREL_CLIPBOARD_PASTE_TEXT_H
