// The plain record entry points: most forward to one operation with a fixed
// mapping of arguments; the record reads, the signal and the text gets have
// steps of their own.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>

#include "core_state.h"
#include "data_access.h"
#include "errors.h"
#include "host_records.h"
#include "vantrel_ge.h"

namespace {

// The four values a caller of ArgType and SymType does not want.
struct Discarded {
  // Receives the values ArgType and SymType ask for but drop, so that every out pointer they pass
  // on is a real address. Nothing reads them.
  int rows, cols, size, attr;
};

// Element (row, col), counted from 1, of a rows x cols record: its index, or
// -1 after reporting "Index out of range" under caller.
int64_t ElementIndex(int rows, int cols, int row, int col, const char *caller) {
  // An empty record refuses every position, since row 1 is already greater than 0 rows. The
  // failure value -1 cannot be taken for an element, as the smallest index is 0.
  if (col > cols || row > rows || row < 1 || col < 1) {
    ge_ReportError(0, caller, "Index out of range");
    return -1;
  }
  // Elements lie row by row: in a 3 x 4 record, row 2 and column 3 give 1 * 4 + 2 = 6. The cast
  // comes before the multiplication, so a record with more elements than an int can count still
  // gets the right index.
  return static_cast<int64_t>(row - 1) * cols + (col - 1);
}

// The text comes zero-filled and belongs to the host, which gives it back with RecordFree; null
// when the allocation fails.
char *NewText(size_t bytes) { return static_cast<char *>(ge::host::NewHostBlock(bytes, 1)); }

}  // namespace

GE_API(int) ArgInfo(int id, int index, int *type, int *rows, int *cols, int *size, int *attr) {
  return ge_ArgInfo(id, index, type, rows, cols, size, attr);
}
GE_API(int) ArgType(int id, int index, int *type) {
  Discarded d;
  return ge_ArgInfo(id, index, type, &d.rows, &d.cols, &d.size, &d.attr);
}
GE_API(int) ArgListCreate(int id) { return ge_CreateArgList(id); }
GE_API(int) ArgListClear(int id) { return ge_ClearArgList(id); }
GE_API(int) ArgListSet(int id) { return ge_SetArgList(id); }

GE_API(int) SymInfo(char *name, int *type, int *rows, int *cols, int *size, int *attr) {
  return ge_SymGet(name, type, rows, cols, size, attr);
}
GE_API(int) SymType(char *name, int *type) {
  Discarded d;
  return ge_SymGet(name, type, &d.rows, &d.cols, &d.size, &d.attr);
}
GE_API(int) SymClear(char *name) { return ge_GlobalClear(name); }

// The last argument tells the two kinds of run apart: 1 here, 2 in Vantrel::ExecProc. Both
// argument lists are 0.
GE_API(int) ExecCode(char *code) { return ge_Exec(code, 0, 0, 1); }

// Counterpart of ThreadBegin, which makes the same call with 1 in place of 2. A thread's end needs
// no name or argument index, so both are passed empty.
GE_API(int) ThreadEnd(void) {
  char none[] = "";
  return ge_ThreadSet(2, none, 0);
}
GE_API(int) ThreadClose(int slot) { return ge_ThreadClose(slot); }
GE_API(int) ThreadCloseall(void) { return ge_ThreadCloseall(); }
GE_API(int) ThreadDetach(int slot) { return ge_ThreadDetach(slot); }
GE_API(int) ThreadInfo(int slot, int *exists, int *detached, int *finished) {
  return ge_ThreadInfo(slot, exists, detached, finished);
}
// Only the low byte of the flag counts: 256 turns the option off, 257 and -1 turn it on.
// ThreadType below passes its flag whole, and ge_ThreadType takes any nonzero value as 1.
GE_API(int) ThreadSafe(int flag) { return ge_ThreadSafe((flag & 0xFF) != 0 ? 1 : 0); }
GE_API(int) ThreadType(int flag) { return ge_ThreadType(flag); }

GE_API(int) WorkspaceSet(int id) { return ge_SetWorkspace(id); }

GE_API(int) ErrorClear(void) { return ge_ErrorClear(); }
GE_API(int) ErrorMode(int mode) { return ge_ErrorMode(mode); }
GE_API(int) ErrorSize(int *size) { return ge_ErrorSize(size); }

GE_API(int) OutputClear(void) { return ge_OutputBufferClear(); }
GE_API(int) OutputSize(int *size) { return ge_OutputBufferSize(size); }
GE_API(int) OutputSet(char *text) { return ge_OutputBufferSet(text); }

GE_API(int) ClipboardCopy(char *name) { return ge_Copy(name); }
GE_API(int) ClipboardPaste(char *name) { return ge_Paste(name); }

GE_API(int) PathSet(char *path) { return ge_PathSet(path); }
GE_API(int) ProcessorInfo(int *count) { return ge_ProcessorInfo(count); }
GE_API(int) MissVal(double *value) { return ge_MissVal(value); }
GE_API(int) MissType(double value, int *isMissing) { return ge_MissType(value, isMissing); }
GE_API(int) VantrelVsn(char *buffer, int size) { return ge_Version(buffer, size); }

GE_API(int) MatVal(double *value, Mat2DStruct m, int row, int col) {
  // Both pointers are checked before the position, so a record without data is reported as an
  // invalid argument even when the position is out of range too. On either failure *value keeps
  // what it held.
  if (value == nullptr || m.data == nullptr) return ge::data::ReportInvalidArgument("MatVal");
  int64_t i = ElementIndex(m.rows, m.cols, row, col, "MatVal");
  if (i < 0) return 1;
  *value = m.data[i];
  return 0;
}

GE_API(int) StrArrayString(StringStruct *out, StrStruct s, int row, int col) {
  // The position is checked first because the next test already reads s.texts[i].
  int64_t i = ElementIndex(s.rows, s.cols, row, col, "StrArrayString");
  if (i < 0) return 1;
  if (out == nullptr || s.texts == nullptr || s.texts[i] == nullptr) {
    return ge::data::ReportInvalidArgument("StrArrayString");
  }
  const char *text = s.texts[i];
  size_t length = strlen(text);
  // One byte more than strlen counts, for the terminator, which the memcpy below copies along with
  // the text. The length stored in the record leaves it out: "abc" takes a block of 4 bytes and
  // gets length 3.
  out->text = NewText(length + 1);
  if (out->text == nullptr) return ge_ReportError(ENOMEM, "StrArrayString", "");
  memcpy(out->text, text, length + 1);
  out->length = static_cast<int>(length);
  return 0;
}

GE_API(int) ErrorGet(StringStruct *r) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("ErrorGet");
  int size = 0;
  // Only the value is used, not the status; size starts at 0, so the record's length is defined
  // even if nothing is written to it.
  ge_ErrorSize(&size);
  r->length = size;
  // Room for the longest error text, not only for the one sized: another
  // thread may report between the size and the copy.
  r->text = NewText(ge::core::kErrorTextSize);
  return ge_ErrorGet(r->text);
}

GE_API(int) OutputGet(StringStruct *r) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("OutputGet");
  int size = 0;
  ge_OutputBufferSize(&size);
  r->length = size;
  // The extra byte leaves room for a terminator and keeps the request above zero when there is no
  // output. The get below is told the same size + 1, so its limit and the block agree.
  r->text = NewText(static_cast<size_t>(size) + 1);
  int needed = 0;
  return ge_OutputBufferGet(r->text, size + 1, &needed);
}

GE_API(int) PathGet(StringStruct *r) {
  constexpr int kPathSize = 1024;
  if (r == nullptr) return ge::data::ReportInvalidArgument("PathGet");
  // The length is that of the whole block, 1024, and not of the path in it; a host that wants the
  // path's own length has to measure the text.
  r->length = kPathSize;
  r->text = NewText(kPathSize);
  return ge_PathGet(r->text);
}

GE_API(int) SignalGet(int *on) {
  if (on == nullptr) return ge::data::ReportInvalidArgument("SignalGet");
  double flag = 0.0;
  // ge_SignalGet stores exactly 1.0 or 0.0, so the conversion to int loses nothing.
  ge_SignalGet(&flag);
  *on = static_cast<int>(flag);
  return 0;
}

GE_API(int) SignalSet(void) {
  double atom = 0.0;
  ge_SignalSet(&atom);
  // ge_SignalSet returns 0 even when it fails, so the stored atom decides: it stays 0.0 when an
  // old atom could not be deleted or no new one was made.
  if (atom == 0.0) return ge_ReportError(0, "SignalSet", "Vantrel_GE signal could not be set");
  return 0;
}

GE_API(int) SignalClear(void) {
  double cleared = 0.0;
  ge_SignalClear(&cleared);
  // Clearing a signal that is already off succeeds, as ge_SignalClear then stores 1.0. The value
  // is 0.0 only when an existing atom could not be deleted.
  if (cleared == 0.0) {
    return ge_ReportError(0, "SignalClear", "Vantrel_GE signal could not be cleared");
  }
  return 0;
}

GE_API(int) RecordFree(void *block) {
  // Matches the calloc in NewHostBlock, so it may be given only such blocks, each once, or null.
  // The texts of the template records are static arrays and must not come here.
  free(block);
  return 0;
}
