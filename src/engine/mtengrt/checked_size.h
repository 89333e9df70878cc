// Size arithmetic that refuses to overflow. Every size the engine computes
// from a caller's numbers goes through these, so a 32-bit build (int and
// size_t both 32 bits) and a 64-bit build refuse the same inputs safely.
#ifndef VANTREL_ENGINE_MTENGRT_CHECKED_SIZE_H
#define VANTREL_ENGINE_MTENGRT_CHECKED_SIZE_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "errors.h"

namespace mtengrt {

// rows * cols for non-negative dimensions whose product fits an int; anything
// else fails with kInvalidDimensions.
inline int ElementCount(int rows, int cols) {
  if (rows < 0 || cols < 0) Fail(kInvalidDimensions);
  const long long count = static_cast<long long>(rows) * cols;
  if (count > INT_MAX) Fail(kInvalidDimensions);
  return static_cast<int>(count);
}

// a + b and a * b, failing with kInvalidDimensions when size_t cannot hold it.
inline std::size_t CheckedAdd(std::size_t a, std::size_t b) {
  if (a > SIZE_MAX - b) Fail(kInvalidDimensions);
  return a + b;
}

inline std::size_t CheckedMul(std::size_t a, std::size_t b) {
  if (b != 0 && a > SIZE_MAX / b) Fail(kInvalidDimensions);
  return a * b;
}

// A byte count that must fit an int field of a record.
inline int CheckedInt(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(INT_MAX)) Fail(kInvalidDimensions);
  return static_cast<int>(bytes);
}

}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_CHECKED_SIZE_H
