#include "short_fixed.h"

#include <cstdint>
#include <cstring>

namespace ge::clipboard {

namespace {

// An unsigned integer of up to 128 bits, enough for a 53-bit mantissa
// times 10^9 (below 2^83); 32-bit targets have no 128-bit type.
struct Wide {
  std::uint64_t hi;
  std::uint64_t lo;
};

Wide Multiply(std::uint64_t mantissa, std::uint64_t factor) {
  // mantissa < 2^53 and factor < 2^30: two partial products of at most
  // 62 and 51 bits.
  std::uint64_t low = (mantissa & 0xFFFFFFFFu) * factor;
  std::uint64_t high = (mantissa >> 32) * factor;
  std::uint64_t lo = low + (high << 32);
  return {(high >> 32) + (lo < low ? 1u : 0u), lo};
}

bool Bit(const Wide &w, int k) {
  return k < 64 ? ((w.lo >> k) & 1) != 0 : ((w.hi >> (k - 64)) & 1) != 0;
}

// True when bits 0 .. k-1 are all zero.
bool LowBitsZero(const Wide &w, int k) {
  if (k <= 0) return true;
  if (k < 64) return (w.lo & ((std::uint64_t{1} << k) - 1)) == 0;
  if (w.lo != 0) return false;
  return k == 64 || (w.hi & ((std::uint64_t{1} << (k - 64)) - 1)) == 0;
}

// w >> shift (1..127) when it fits 64 bits.
bool ShiftRight(const Wide &w, int shift, std::uint64_t *result) {
  if (shift >= 64) {
    *result = w.hi >> (shift - 64);
    return true;
  }
  if ((w.hi >> shift) != 0) return false;
  *result = (w.hi << (64 - shift)) | (w.lo >> shift);
  return true;
}

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

size_t ShortFixed(double value, int precision, char *out) {
  if (precision < 0 || precision > kMaxShortFixedPrecision) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return 0;  // NaN or infinity
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // value = mantissa * 2^-shift; 2^52 and beyond have no fraction bits.
  const int shift = 1075 - (biased != 0 ? biased : 1);
  if (shift <= 0) return 0;

  // units = value * 10^precision, rounded to the nearest integer, ties to
  // even, from the exact product.
  std::uint64_t units = 0;
  if (mantissa != 0 && shift < 84) {  // from 84 on the product is below half a unit
    const Wide product = Multiply(mantissa, kPowersOfTen[precision]);
    if (!ShiftRight(product, shift, &units)) return 0;
    if (Bit(product, shift - 1) && (!LowBitsZero(product, shift - 1) || (units & 1) != 0)) {
      ++units;
    }
    if (units >= (std::uint64_t{1} << 63)) return 0;
  }

  // The digits, from the last decimal backwards.
  char digits[kShortFixedRoom];
  char *end = digits + sizeof digits;
  char *p = end;
  for (int i = 0; i < precision; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (precision > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (negative) *--p = '-';
  const size_t length = static_cast<size_t>(end - p);
  std::memcpy(out, p, length);
  return length;
}

}  // namespace ge::clipboard
