// The printed form of values: numbers by %*.*f at the workspace's width and
// precision (missing values as `.` in the field), a matrix row by row,
// elements separated by one blank; texts as they are.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_PRINTING_H
#define VANTREL_ENGINE_MTENGRT_INTERP_PRINTING_H

#include <string>

#include "../val.h"

namespace mtengrt {
namespace interp {

struct PrintFormat {
  int width = 16;
  int precision = 8;
};

// Bounds of `format`: wider fields or more digits only cost memory.
constexpr int kMaxWidth = 1024;
constexpr int kMaxPrecision = 300;

void AppendNumber(std::string &out, double x, const PrintFormat &format);
// Appends `v`; rows after the first start on a new line, and no line feed
// follows the last.
void AppendValue(std::string &out, const Val &v, const PrintFormat &format);

// ftos: x formatted by a C format with exactly one floating conversion;
// `*` width or precision are taken from w and p. kBadArgument otherwise.
std::string FormatWithC(double x, const std::string &format, double w, double p);

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_PRINTING_H
