// matrix_to_string: the matrix text form, with a format of the caller's,
// written into a buffer that engine code passes as a string.
#include <string.h>

#include <string>

#include "clipboard_common.h"
#include "data_access.h"
#include "errors.h"
#include "matrix_text.h"
#include "vantrel_ge.h"

using ge::clipboard::Store;

namespace {

constexpr char kCaller[] = "matrix_to_string";

int WriteMatrixText(double *result, char *out, const char *format, const double *data,
                    const double *dims) {
  Store(result, 0.0);
  if (out == nullptr || dims == nullptr) return ge::data::ReportInvalidArgument(kCaller);
  if (!ge::clipboard::IsNumberFormat(format)) {
    return ge_ReportError(0, kCaller, "Invalid number format");
  }
  int rows = ge::clipboard::DimensionFromDouble(dims[0]);
  int cols = ge::clipboard::DimensionFromDouble(dims[1]);
  if (data == nullptr && rows > 0 && cols > 0) return ge::data::ReportInvalidArgument(kCaller);
  // No size is passed: engine code passes a string, and its characters and
  // terminator are all the room there is.
  size_t capacity = strlen(out) + 1;
  std::string text;
  if (!ge::clipboard::AppendMatrixText(&text, data, rows, cols, format, capacity - 1)) {
    return ge_ReportError(0, kCaller, "Output buffer too small for the matrix text");
  }
  memcpy(out, text.c_str(), text.size() + 1);
  Store(result, static_cast<double>(text.size()));
  return 0;
}

}  // namespace

GE_API(int) matrix_to_string(double *result, char *out, const char *format, const double *data,
                             const double *dims) {
  return ge::clipboard::Guarded(kCaller,
                                [&] { return WriteMatrixText(result, out, format, data, dims); });
}
