// The built-in functions: their ids (stored in compiled code, so the order
// is part of the compiled-file format: append only), names and argument
// counts.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_BUILTIN_IDS_H
#define VANTREL_ENGINE_MTENGRT_INTERP_BUILTIN_IDS_H

#include <cstdint>
#include <string>

namespace mtengrt {
namespace interp {

enum Builtin : std::int32_t {
  kRows,
  kCols,
  kReshape,
  kZeros,
  kOnes,
  kEye,
  kSeqa,
  kVec,
  kDiag,
  kSumc,
  kProdc,
  kMeanc,
  kMaxc,
  kMinc,
  kCumsumc,
  kStdc,
  kSortc,
  kInv,
  kInvpd,
  kDet,
  kChol,
  kSolpd,
  kOlsqr,
  kSqrt,
  kExp,
  kLn,
  kLog,
  kAbs,
  kRound,
  kFloor,
  kCeil,
  kTrunc,
  kMiss,
  kMissrv,
  kIsmiss,
  kFtos,
  kStof,
  kStrlen,
  kLower,
  kUpper,
  kEnvget,
  kKey,
  kKeyw,
  kRndu,
  kRndn,
  kCdfn,
  kCdfnc,
  kCdftc,
  kCdfchic,
  kCdffc,
  kEigh,
  kSvd,
  kRank,
  kMedian,
  kQuantile,
  kCorrx,
  kVcx,
  kSelif,
  kDelif,
  kPackr,
  kRev,
  kUnique,
  kCumprodc,
  kSumr,
  kTrimr,
  kEighv,
  kBuiltinCount
};

struct BuiltinInfo {
  const char *name;
  std::int32_t minArgs;
  std::int32_t maxArgs;
  // More than one only in a multiple assignment, { a, b } = name(...).
  std::int32_t results = 1;
};

// The most results a built-in gives.
constexpr std::int32_t kMaxBuiltinResults = 2;

const BuiltinInfo &InfoOf(Builtin id) noexcept;
// The builtin named `key` (lower case), or -1.
std::int32_t FindBuiltin(const std::string &key) noexcept;

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_BUILTIN_IDS_H
