// long double work with its full 64-bit significand. On x86 long double is
// the x87 80-bit type, and the x87 rounds to the precision its control word
// names: a Windows host process usually leaves it at 53 bits, which would
// quietly make every long double computation a double one. The guard sets
// 64 bits for its scope and puts the caller's control word back.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_EXTENDED_PRECISION_H
#define VANTREL_ENGINE_MTENGRT_INTERP_EXTENDED_PRECISION_H

namespace mtengrt {
namespace interp {

class ExtendedPrecision {
 public:
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
  ExtendedPrecision() noexcept {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_));
    unsigned short extended = static_cast<unsigned short>(saved_ | 0x0300);  // PC = 64 bits
    __asm__ __volatile__("fldcw %0" : : "m"(extended));
  }
  ~ExtendedPrecision() { __asm__ __volatile__("fldcw %0" : : "m"(saved_)); }

 private:
  unsigned short saved_ = 0;
#else
  ExtendedPrecision() noexcept {}
#endif
  ExtendedPrecision(const ExtendedPrecision &) = delete;
  ExtendedPrecision &operator=(const ExtendedPrecision &) = delete;
};

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_EXTENDED_PRECISION_H
