// Copying matrices and strings to the clipboard, and emptying it.
#include <string.h>

#include <cstdint>
#include <memory>
#include <string>

#include "clipboard_common.h"
#include "data_access.h"
#include "engine_seam.h"
#include "errors.h"
#include "matrix_text.h"
#include "platform.h"
#include "string_array_record.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;
using ge::clipboard::Guarded;
using ge::clipboard::Store;

namespace {

constexpr char kCopyCaller[] = "ge_Copy";
constexpr char kClearCaller[] = "Clear_Clipboard";

// Engine copies of globals, released with the engine's own free call.
struct FreeMatrix {
  // unique_ptr calls its deleter only for a pointer that is not null, so a failed fetch needs no
  // case here.
  void operator()(GAUSS_Matrix_t *matrix) const { engine::GAUSS_FreeMatrix(matrix); }
};
struct FreeString {
  void operator()(GAUSS_String_t *string) const { engine::GAUSS_FreeString(string); }
};
struct FreeStringArray {
  void operator()(GAUSS_StringArray_t *array) const { engine::GAUSS_FreeStringArray(array); }
};
using MatrixCopy = std::unique_ptr<GAUSS_Matrix_t, FreeMatrix>;
using StringCopy = std::unique_ptr<GAUSS_String_t, FreeString>;
using StringArrayCopy = std::unique_ptr<GAUSS_StringArray_t, FreeStringArray>;

// Replaces the clipboard's text; false when the clipboard cannot be opened.
bool PutOnClipboard(const char *text) {
  return ge::platform::Current().SetClipboardText(text, ge::clipboard::kOwnerWindowTitle);
}

// The result slot is an error flag: 0.0 copied, 1.0 failed.
int CopyMatrix(double *result, const double *data, int rows, int cols) {
  // Starts as copied; each failing path below sets 1.0, so that the slot and the returned status
  // agree.
  Store(result, 0.0);
  // No matrix holds more elements than an int counts: larger dimensions
  // from engine code cannot describe the memory it passed.
  if ((data == nullptr && rows > 0 && cols > 0) ||
      static_cast<int64_t>(rows) * static_cast<int64_t>(cols) > INT32_MAX) {
    // The product is taken in 64 bits, where even two dimensions of INT_MAX fit: 65536 x 65536 is
    // 4294967296 and is refused. Null data is accepted when a dimension is 0, and the text is then
    // empty.
    Store(result, 1.0);
    return ge::data::ReportInvalidArgument(kCopyCaller);
  }
  std::string text;
  int status = Guarded(kCopyCaller, [&] {
    ge::clipboard::AppendMatrixText(&text, data, rows, cols, ge::clipboard::kClipboardNumberFormat,
                                    text.max_size());
    return 0;
  });
  // The clipboard is touched only once the whole text exists, so running out of memory leaves its
  // old content in place.
  if (status == 0 && !PutOnClipboard(text.c_str())) {
    status = ge_ReportError(0, kCopyCaller, "Error pasting matrix to clipboard");
  }
  if (status != 0) Store(result, 1.0);
  return status;
}

// Serves engine calls as well as string globals and string arrays, whose callers pass a slot of
// their own and use just the status.
int CopyString(double *result, const char *text) {
  Store(result, 0.0);
  if (text == nullptr) {
    Store(result, 1.0);
    return ge::data::ReportInvalidArgument(kCopyCaller);
  }
  if (!PutOnClipboard(text)) {
    Store(result, 1.0);
    return ge_ReportError(0, kCopyCaller, "Error copy text to clipboard");
  }
  return 0;
}

// The result slot is a success flag: 1.0 emptied, 0.0 not.
int ClearClipboard(double *result) {
  // Opposite to the copy functions, 0.0 means failure here, so the early return needs no further
  // store.
  Store(result, 0.0);
  if (!ge::platform::Current().ClearClipboard(ge::clipboard::kOwnerWindowTitle)) {
    return ge_ReportError(0, kClearCaller, "Unable to open clipboard");
  }
  Store(result, 1.0);
  return 0;
}

// Works on the engine's copy of the matrix, which is released on return, after the text has been
// handed to the clipboard.
int CopyMatrixGlobal(GAUSS_Workspace *workspace, const char *name) {
  MatrixCopy matrix(engine::GAUSS_GetMatrix(workspace, name));
  if (matrix == nullptr) return ge_ReportEngineError("GetMatrix");
  double slot = 0.0;  // only the status counts
  return CopyMatrix(&slot, matrix->values, matrix->rows, matrix->cols);
}

int CopyStringGlobal(GAUSS_Workspace *workspace, const char *name) {
  StringCopy string(engine::GAUSS_GetString(workspace, name));
  if (string == nullptr) return ge_ReportEngineError("GetString");
  // The text ends at its terminator, and never beyond the record's size.
  size_t size = string->size > 0 ? static_cast<size_t>(string->size) : 0;
  // A local copy supplies the terminator that the record may lack within its size. With size 5 and
  // the bytes "abc", zero, "x" the text is "abc"; with size 0 it is empty.
  std::string text = string->text != nullptr
                         ? std::string(string->text, strnlen(string->text, size))
                         : std::string();
  double slot = 0.0;
  return CopyString(&slot, text.c_str());
}

// A string array is copied as its first element alone.
int CopyStringArrayGlobal(GAUSS_Workspace *workspace, const char *name) {
  // Failures on this path are reported under this name and not under ge_Copy.
  constexpr char kCaller[] = "ge_StrArrayGet";
  StringArrayCopy array(engine::GAUSS_GetStringArray(workspace, name));
  if (array == nullptr) return ge_ReportEngineError(kCaller);
  // Rows are checked before columns, so a 0 x 0 array reports "Row error".
  if (array->rows < 1) return ge_ReportError(0, kCaller, "Row error");
  if (array->cols < 1) return ge_ReportError(0, kCaller, "Column error");
  std::string text;
  if (ge::data::ElementCount(*array) > 0) {
    size_t length = 0;
    const char *first = ge::data::ElementText(*array, 0, &length);
    // The element comes with a length, but it is passed on below as a C string and so ends at its
    // first zero byte.
    text.assign(first, length);
  }
  double slot = 0.0;
  return CopyString(&slot, text.c_str());
}

// Chooses the copy by the symbol's type. The helpers allocate strings, so this must run inside
// Guarded, as ge_Copy does.
int CopyGlobal(const char *name) {
  GAUSS_Workspace *workspace = ge::data::CheckedWorkspace(0);
  if (workspace == nullptr) return 1;
  switch (engine::GAUSS_GetSymbolType(workspace, name)) {
    case GAUSS_TYPE_NONE:
      return ge_ReportEngineError(kCopyCaller);
    case GAUSS_TYPE_MATRIX:
      return CopyMatrixGlobal(workspace, name);
    case GAUSS_TYPE_STRING:
      return CopyStringGlobal(workspace, name);
    case GAUSS_TYPE_STRING_ARRAY:
      return CopyStringArrayGlobal(workspace, name);
    default:
      // Such a global counts as success although the clipboard keeps what it held.
      return 0;  // nothing else has a text form
  }
}

}  // namespace

GE_API(int) clear_clipboard(double *result) { return ClearClipboard(result); }

// Dimensions arrive as pointers to doubles. DimensionFromDouble drops the fraction, turns NaN and
// values below 1 into 0 and caps large ones at INT_MAX: 3.7 rows become 3. A dimension of 0 puts
// an empty text on the clipboard.
GE_API(int) copy_matrix_to_clipboard(double *result, const double *data, const double *rows,
                                     const double *cols) {
  // Has to come before the dimensions are read through these pointers.
  if (rows == nullptr || cols == nullptr) {
    Store(result, 1.0);
    return ge::data::ReportInvalidArgument(kCopyCaller);
  }
  return CopyMatrix(result, data, ge::clipboard::DimensionFromDouble(*rows),
                    ge::clipboard::DimensionFromDouble(*cols));
}

GE_API(int) copy_string_to_clipboard(double *result, const char *text) {
  return CopyString(result, text);
}

GE_API(int) ge_Clear(void) {
  // The outcome reaches the caller through the returned status alone.
  double slot = 0.0;  // read by nobody
  return ClearClipboard(&slot);
}
GE_API(int) ClipboardClear(void) { return ge_Clear(); }
GE_API(int) geclear(void) { return ge_Clear(); }

GE_API(int) ge_Copy(const char *name) {
  // An exception from a helper unwinds to here, and the engine's copy of the global is freed on
  // the way by its unique_ptr.
  return Guarded(kCopyCaller, [&] { return CopyGlobal(name); });
}
GE_API(int) gecopy(const char *name) { return ge_Copy(name); }
