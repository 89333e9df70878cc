// The matrix text form: a matrix as rows of numbers, each formatted with a
// printf-style number format, a tab after every number but the last of its
// row and CR LF after the last. The clipboard copy writes it with "%16.8f";
// engine code asks for it with a format of its own.
#ifndef VANTREL_CLIPBOARD_MATRIX_TEXT_H
#define VANTREL_CLIPBOARD_MATRIX_TEXT_H

#include <cstddef>
#include <string>

namespace ge::clipboard {

// The number format of every clipboard copy.
inline constexpr char kClipboardNumberFormat[] = "%16.8f";

// The longest number format accepted: with "\r\n" appended it fills a
// 256-byte buffer.
constexpr size_t kMaxNumberFormatLength = 253;

// True when `format` formats exactly one double: at most
// kMaxNumberFormatLength characters, literal text and "%%" around one
// conversion made of flags ("-+ #0"), a width and a precision of at most
// three digits each, an optional 'l' and one of "fFeEgGaA". A '*', any other
// conversion or a second one would make printf read arguments that are not
// there, so such formats are refused.
bool IsNumberFormat(const char *format);

// A dimension given as a double: truncated toward zero; below 1 (or NaN)
// counts as 0 and anything beyond the int range as the largest int.
int DimensionFromDouble(double value);

// Appends the matrix text form of the rows x cols values of `data`
// (row-major) to *text, every number formatted with `format`, which
// IsNumberFormat accepted. Nothing is appended when rows or cols is below 1.
// Returns false, as soon as it is known, when the text would be longer than
// `limit` characters; *text then holds an unfinished text, and no value past
// the ones that filled the limit has been read.
//
// The bytes are those of snprintf(format) per number. Formats of the form
// "%[width][.precision]f" (the clipboard's among them) are written without
// a printf call for finite numbers; NaN and infinities, and every other
// format, go through snprintf so that their spelling is the platform's.
bool AppendMatrixText(std::string *text, const double *data, int rows, int cols, const char *format,
                      size_t limit);

}  // namespace ge::clipboard

#endif  // VANTREL_CLIPBOARD_MATRIX_TEXT_H
