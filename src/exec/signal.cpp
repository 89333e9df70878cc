// The signal flag: one on/off flag every process of the desktop sees, kept
// as the global atom "Vantrel_GE signal" (on while the atom exists).
#include "platform.h"
#include "vantrel_ge.h"

namespace {
constexpr char kSignalName[] = "Vantrel_GE signal";
}  // namespace

GE_API(int) ge_SignalSet(double *result) {
  double ignored;
  if (result == nullptr) result = &ignored;
  ge::platform::Platform &platform = ge::platform::Current();
  *result = 0.0;
  // Every earlier reference goes first, whoever made it, so that after a
  // set one clear turns the flag off.
  for (unsigned atom; (atom = platform.FindGlobalAtom(kSignalName)) != 0;) {
    if (!platform.DeleteGlobalAtom(atom)) return 0;
  }
  unsigned atom = platform.AddGlobalAtom(kSignalName);
  if (atom != 0) *result = static_cast<double>(atom);
  return 0;
}

GE_API(int) ge_SignalGet(double *result) {
  double ignored;
  if (result == nullptr) result = &ignored;
  *result = ge::platform::Current().FindGlobalAtom(kSignalName) != 0 ? 1.0 : 0.0;
  return 0;
}

GE_API(int) ge_SignalClear(double *result) {
  double ignored;
  if (result == nullptr) result = &ignored;
  ge::platform::Platform &platform = ge::platform::Current();
  *result = 1.0;
  unsigned atom = platform.FindGlobalAtom(kSignalName);
  if (atom == 0) return 0;
  *result = 0.0;
  if (platform.DeleteGlobalAtom(atom)) *result = 1.0;
  return 0;
}
