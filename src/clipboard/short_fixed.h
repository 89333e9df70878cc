// Fixed-point digits of a double computed with integers, for the sizes the
// matrix text form meets most: the same characters as printf's "%.*f",
// many times faster.
#ifndef VANTREL_CLIPBOARD_SHORT_FIXED_H
#define VANTREL_CLIPBOARD_SHORT_FIXED_H

#include <cstddef>

namespace ge::clipboard {

// The most decimals ShortFixed handles.
constexpr int kMaxShortFixedPrecision = 9;

// Room ShortFixed needs: a sign, 19 integer digits, the point, 9 decimals.
constexpr size_t kShortFixedRoom = 32;

// Writes value with `precision` (0..kMaxShortFixedPrecision) decimals into
// out (kShortFixedRoom bytes, not terminated) as printf's "%.*f" does:
// correctly rounded from the exact binary value, ties to even, a minus sign
// for every negative value (-0.0 included). Returns the number of
// characters, or 0, writing nothing, when value is not finite, its
// magnitude is 2^52 or more, or it rounds to 2^63 units of the last
// decimal or more.
size_t ShortFixed(double value, int precision, char *out);

}  // namespace ge::clipboard

#endif  // VANTREL_CLIPBOARD_SHORT_FIXED_H
