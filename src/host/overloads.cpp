// The overloaded record entry points, members of class Vantrel that use no
// object. By name they act on globals of the current workspace, by index on
// the current argument list.
#include <stdio.h>

#include <climits>
#include <cstdint>

#include "data_access.h"
#include "errors.h"
#include "host_records.h"
#include "vantrel_ge.h"

using ge::host::NewHostBlock;
using ge::host::QueryArgument;
using ge::host::QueryGlobal;
using ge::host::Shape;

namespace {

int CreateNamedWorkspace(int id) {
  char name[32];
  // The id is printed unsigned, so -1 becomes "Workspace#4294967295". That is the longest case, 20
  // characters and a terminator, and fits the 32 bytes.
  snprintf(name, sizeof name, "Workspace#%u", static_cast<unsigned>(id));
  return ge_CreateWorkspace(id, name);
}

// Both factors are widened before they are multiplied: 50000 x 50000 gives 2500000000, which an
// int cannot hold. A zero or negative dimension counts as no elements.
size_t Elements(const Shape &shape) {
  return shape.rows > 0 && shape.cols > 0
             ? static_cast<size_t>(shape.rows) * static_cast<size_t>(shape.cols)
             : 0;
}

// Copies the template over the record and hangs a block for the values in.
void PrepareMatrix(Mat2DStruct *r, const Shape &shape) {
  *r = ge::host::kNullMatrix;
  // These assignments must follow the template copy, which would overwrite them. The new data
  // pointer also replaces the template's pointer to the shared static value, so the host can hand
  // the block to RecordFree.
  r->rows = shape.rows;
  r->cols = shape.cols;
  r->attr = shape.attr;
  r->data = static_cast<double *>(NewHostBlock(Elements(shape), sizeof(double)));
}

// Works as PrepareMatrix does, with the size in bytes as the length. A size of zero or less still
// gets a one-byte block.
void PrepareString(StringStruct *r, const Shape &shape) {
  *r = ge::host::kNullString;
  r->length = shape.size;
  r->text =
      static_cast<char *>(NewHostBlock(shape.size > 0 ? static_cast<size_t>(shape.size) : 0, 1));
}

// The blocks are sized from the query; the fills take their sizes, so that a
// batch thread that enlarges the symbol in between makes them refuse rather
// than write past the blocks.
int Capacity(size_t elements) { return elements > INT_MAX ? INT_MAX : static_cast<int>(elements); }

// The packed block has one byte to spare per element.
int BlockSize(const Shape &shape) {
  // A 2 x 3 array with a packed size of 40 gets 6 + 40 = 46 bytes. The sum is capped at INT_MAX
  // because the fills take their limits as int.
  size_t packed = shape.size > 0 ? static_cast<size_t>(shape.size) : 0;
  return Capacity(Elements(shape) + packed);
}

// The table has one pointer per element, which the fill writes.
void PrepareStringArray(StrStruct *r, const Shape &shape) {
  // The block is allocated from the same BlockSize that the get passes to the fill, so the two
  // cannot differ. Rows and cols are not set here: they stay 0 until the fill, which receives the
  // record itself, sets them.
  r->block = static_cast<char *>(NewHostBlock(static_cast<size_t>(BlockSize(shape)), 1));
  r->texts = static_cast<char **>(NewHostBlock(Elements(shape), sizeof(char *)));
}

// Called before the query, so that a failed query leaves an empty record instead of the host's old
// contents. Its pointers then lead to static texts, which are not for RecordFree.
void ResetStringArray(StrStruct *r) {
  *r = ge::host::kNullStrArray;
  r->rows = 0;
  r->cols = 0;
}

int ReportNotAScalar() { return ge_ReportError(0, "ValGet", "Data element is not a scalar."); }

// The first byte of the key as a signed 8-bit character code; an empty key
// or none gives 0, no character.
int KeyCode(const char *key) { return key != nullptr ? static_cast<signed char>(key[0]) : 0; }

int SetKeyTimeout(int seconds) {
  // The product is formed in 64 bits and then clamped: 3000000 seconds would be 3000000000 ms and
  // becomes 2147483647. A negative time stays negative, which the blocking hook takes as no limit.
  int64_t milliseconds = static_cast<int64_t>(seconds) * 1000;
  if (milliseconds > INT_MAX) milliseconds = INT_MAX;
  if (milliseconds < INT_MIN) milliseconds = INT_MIN;
  // Mode 2 stores a time-out, mode 1 a character. ge_WorkThread joins its worker before it
  // returns, so on success the new time-out is already in force.
  return ge_WorkThread(2, static_cast<int>(milliseconds), 0);
}

}  // namespace

// In this family the last argument is 1 for a copy and 0 for a move; the calls are otherwise the
// same.
int GE_CALL_ Vantrel::ArgCopy(int workspace, char *name, int list, int index) {
  return ge_ArgToGlobal(workspace, name, list, index, 1);
}
// The type of the second argument picks the overload. A literal 0 there selects this index form,
// since an exact int match beats the conversion to a null pointer.
int GE_CALL_ Vantrel::ArgCopy(int toList, int toIndex, int fromList, int fromIndex) {
  return ge_ArgToArg(toList, toIndex, fromList, fromIndex, 1);
}
int GE_CALL_ Vantrel::ArgMove(int workspace, char *name, int list, int index) {
  return ge_ArgToGlobal(workspace, name, list, index, 0);
}
int GE_CALL_ Vantrel::ArgMove(int toList, int toIndex, int fromList, int fromIndex) {
  return ge_ArgToArg(toList, toIndex, fromList, fromIndex, 0);
}

// The destination comes first in each of these calls, and the source after it.
int GE_CALL_ Vantrel::SymCopy(int toWorkspace, char *toName, int fromWorkspace, char *fromName) {
  return ge_GlobalToGlobal(toWorkspace, toName, fromWorkspace, fromName, 1);
}
int GE_CALL_ Vantrel::SymCopy(int list, int index, int workspace, char *name) {
  return ge_GlobalToArg(list, index, workspace, name, 1);
}
int GE_CALL_ Vantrel::SymMove(int toWorkspace, char *toName, int fromWorkspace, char *fromName) {
  return ge_GlobalToGlobal(toWorkspace, toName, fromWorkspace, fromName, 0);
}
int GE_CALL_ Vantrel::SymMove(int list, int index, int workspace, char *name) {
  return ge_GlobalToArg(list, index, workspace, name, 0);
}

// The record is passed by value, but its data pointer still leads to the caller's elements. The
// engine call takes the name first, the reverse of the order here.
int GE_CALL_ Vantrel::MatPut(Mat2DStruct m, char *name) {
  return ge_MatPut(name, m.rows, m.cols, m.data);
}
int GE_CALL_ Vantrel::MatPut(Mat2DStruct m, int index) {
  return ge_MatPutArg(0, index, m.rows, m.cols, m.data);
}
// A scalar travels as a 1 x 1 matrix. The address is that of the parameter, which is gone after
// the return, so the callee must not keep it.
int GE_CALL_ Vantrel::ValPut(double value, char *name) { return ge_MatPut(name, 1, 1, &value); }
int GE_CALL_ Vantrel::ValPut(double value, int index) {
  return ge_MatPutArg(0, index, 1, 1, &value);
}
int GE_CALL_ Vantrel::StrPut(char *text, char *name) { return ge_StrPut(name, text); }
int GE_CALL_ Vantrel::StrPut(char *text, int index) { return ge_StrPutArg(0, index, text); }
int GE_CALL_ Vantrel::StrArrayPut(StrStruct s, char *name) {
  return gestrarrayput(name, s.rows, s.cols, s.texts);
}
int GE_CALL_ Vantrel::StrArrayPut(StrStruct s, int index) {
  return gestrarrayputarg(0, index, s.rows, s.cols, s.texts);
}

// Runs with both lists 0, as ExecCode does; the overload below lets the caller choose them.
int GE_CALL_ Vantrel::ExecProc(char *procName) { return ge_Exec(procName, 0, 0, 2); }
int GE_CALL_ Vantrel::ExecProc(char *procName, int inputList, int resultList) {
  return ge_Exec(procName, inputList, resultList, 2);
}

// The form without a name passes an empty one and index 0, as ThreadEnd does.
int GE_CALL_ Vantrel::ThreadBegin(void) {
  char none[] = "";
  return ge_ThreadSet(1, none, 0);
}
int GE_CALL_ Vantrel::ThreadBegin(char *name, int argIndex) {
  return ge_ThreadSet(1, name, argIndex);
}

// The forms without an id stand for workspace 1.
int GE_CALL_ Vantrel::WorkspaceCreate(void) { return CreateNamedWorkspace(1); }
int GE_CALL_ Vantrel::WorkspaceCreate(int id) { return CreateNamedWorkspace(id); }
int GE_CALL_ Vantrel::WorkspaceClear(void) { return ge_ClearWorkspace(1); }
int GE_CALL_ Vantrel::WorkspaceClear(int id) { return ge_ClearWorkspace(id); }

int GE_CALL_ Vantrel::OutputShow(void) { return ge_Display(); }
int GE_CALL_ Vantrel::OutputShow(char *text) { return ge_BufferShow(text); }

int GE_CALL_ Vantrel::MatGet(Mat2DStruct *r, char *name) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("MatGet");
  Shape shape;
  // The query runs before the record is touched, so an unknown name leaves the host's record as it
  // was.
  if (QueryGlobal(name, &shape) != 0) return 1;
  PrepareMatrix(r, shape);
  int rows, cols;
  // The limit counts elements, not bytes: a 3 x 4 matrix passes 12 for its 96-byte block. The
  // record keeps the shape from the query, and the one returned here is dropped. If the fill
  // fails, the record already holds its block, which the host still has to give back.
  return ge_MatGetSized(name, r->data, Capacity(Elements(shape)), &rows, &cols);
}
int GE_CALL_ Vantrel::MatGet(Mat2DStruct *r, int index) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("MatGet");
  Shape shape;
  if (QueryArgument(index, &shape) != 0) return 1;
  PrepareMatrix(r, shape);
  int rows, cols;
  return ge_MatGetArgSized(0, index, r->data, Capacity(Elements(shape)), &rows, &cols);
}

int GE_CALL_ Vantrel::StrGet(StringStruct *r, char *name) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("StrGet");
  Shape shape;
  if (QueryGlobal(name, &shape) != 0) return 1;
  PrepareString(r, shape);
  int needed;
  // For a positive size the limit is exactly the block's length in bytes. The size reported back
  // through needed is not used; the status alone tells the host whether the text was fetched.
  return ge_StrGetSized(name, r->text, shape.size, &needed);
}
int GE_CALL_ Vantrel::StrGet(StringStruct *r, int index) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("StrGet");
  Shape shape;
  if (QueryArgument(index, &shape) != 0) return 1;
  PrepareString(r, shape);
  int needed;
  return ge_StrGetArgSized(0, index, r->text, shape.size, &needed);
}

int GE_CALL_ Vantrel::StrArrayGet(StrStruct *r, char *name) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("StrArrayGet");
  ResetStringArray(r);
  Shape shape;
  if (QueryGlobal(name, &shape) != 0) return 1;
  PrepareStringArray(r, shape);
  int texts, block;
  // Two limits are passed, one for the pointer table in entries and one for the packed texts in
  // bytes, because the fill writes both.
  return gestrarraygetsized(name, r, Capacity(Elements(shape)), BlockSize(shape), &texts, &block);
}
int GE_CALL_ Vantrel::StrArrayGet(StrStruct *r, int index) {
  if (r == nullptr) return ge::data::ReportInvalidArgument("StrArrayGet");
  ResetStringArray(r);
  Shape shape;
  if (QueryArgument(index, &shape) != 0) return 1;
  PrepareStringArray(r, shape);
  int texts, block;
  return gestrarraygetargsized(0, index, r, Capacity(Elements(shape)), BlockSize(shape), &texts,
                               &block);
}

int GE_CALL_ Vantrel::ValGet(double *value, char *name) {
  Shape shape;
  if (QueryGlobal(name, &shape) != 0) return 1;
  // Only a 1 x 1 element passes; an empty one is refused as well as a larger one, and *value is
  // then left alone.
  if (shape.rows != 1 || shape.cols != 1) return ReportNotAScalar();
  int rows, cols;
  // The limit of 1 protects the caller's single double if another thread enlarges the symbol after
  // the query.
  return ge_MatGetSized(name, value, 1, &rows, &cols);
}
int GE_CALL_ Vantrel::ValGet(double *value, int index) {
  Shape shape;
  if (QueryArgument(index, &shape) != 0) return 1;
  if (shape.rows != 1 || shape.cols != 1) return ReportNotAScalar();
  int rows, cols;
  return ge_MatGetArgSized(0, index, value, 1, &rows, &cols);
}

// Only the first byte is sent: "abc" stores 97, and a byte of 0xE9 stores -23. A null or empty key
// stores 0, which clears a pending character.
int GE_CALL_ Vantrel::KeyPut(char *key) { return ge_WorkThread(1, KeyCode(key), 0); }
int GE_CALL_ Vantrel::KeyPut(char *key, int seconds) {
  // The time-out is stored before the character, and if that fails no key is sent. It is not put
  // back afterwards, so it also holds for later waits; 0 seconds or less means waiting without
  // limit.
  int result = SetKeyTimeout(seconds);
  if (result != 0) return result;
  return ge_WorkThread(1, KeyCode(key), 0);
}
