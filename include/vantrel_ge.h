/*
 * Vantrel GE5: drive a matrix-language engine from a host program.
 *
 * Every operation returns a 32-bit status: 0 for success, 1 for a failure
 * that has already been reported, either in a message box (error mode 1,
 * the default) or as text appended to the error text (any other mode),
 * which ge_ErrorSize/ge_ErrorGet hand out.
 *
 * Workspaces are numbered 1..64 and argument lists 1..1024; where an
 * operation says so, 0 stands for the current one. Engine handles never
 * reach the host.
 *
 * Calling convention: on 32-bit Windows every operation is __stdcall and
 * exported under its plain name, as spreadsheet macro hosts declare it;
 * elsewhere it is the platform's C convention.
 */
#ifndef VANTREL_GE_H
#define VANTREL_GE_H

#if defined(_WIN32)
#if defined(VANTREL_GE_BUILDING)
#define GE_EXPORT_ /* the library's .def file lists its exports and their names */
#else
#define GE_EXPORT_ __declspec(dllimport)
#endif
#if defined(_WIN64)
#define GE_CALL_
#else
#define GE_CALL_ __stdcall
#endif
#else
#define GE_EXPORT_ __attribute__((visibility("default")))
#define GE_CALL_
#endif

/* Declares an exported operation with the library's calling convention. */
#define GE_API(type) GE_EXPORT_ type GE_CALL_

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Host records ----
 *
 * Laid out exactly as hosts declare them. On 32-bit targets:
 *   Mat2DStruct  96 bytes: name 0, rows 80, cols 84, attr 88, data 92
 *   StrStruct    96 bytes: name 0, rows 80, cols 84, texts 88, block 92
 *   StringStruct 88 bytes: name 0, length 80, text 84
 * On 64-bit targets pointers take 8 bytes and their natural alignment:
 *   Mat2DStruct  104 bytes: name 0, rows 80, cols 84, attr 88, data 96
 *   StrStruct    104 bytes: name 0, rows 80, cols 84, texts 88, block 96
 *   StringStruct 96 bytes:  name 0, length 80, text 88
 */

/* A matrix: rows x cols doubles, row-major. */
typedef struct Mat2DStruct {
  char name[80];
  int rows;
  int cols;
  int attr; /* the engine's attribute word, passed through */
  double *data;
} Mat2DStruct;

/* A string array: a table of rows x cols element texts, row-major, and the
 * packed block that gets fill (each text followed by one zero byte). */
typedef struct StrStruct {
  char name[80];
  int rows;
  int cols;
  char **texts;
  char *block;
} StrStruct;

/* A string: its text and the size the filling operation names. */
typedef struct StringStruct {
  char name[80];
  int length;
  char *text;
} StringStruct;

/* ---- Library and engine ---- */

/* Starts the engine (an engine that is already running counts as started). */
GE_API(int) ge_Initialize(void);
/* Stops the engine. Workspace and argument-list numbers keep their entries. */
GE_API(int) ge_Shutdown(void);
/* Copies the version text "5.1.5" into buffer; size is the number of
 * characters buffer takes besides its terminating zero (at least 5). */
GE_API(int) ge_Version(char *buffer, int size);
/* Copies the engine's home path into buffer, which must hold 1024 bytes. */
GE_API(int) ge_PathGet(char *buffer);
/* Sets the engine's home path; fails when it is too long for the engine. */
GE_API(int) ge_PathSet(const char *path);
/* Stores the number of processors the process may run on. */
GE_API(int) ge_ProcessorInfo(int *count);
/* Stores the missing value: the quiet NaN with bits 0x7FFFFFFF00000000. */
GE_API(int) ge_MissVal(double *value);
/* Stores 1 in *isMissing when value is any NaN, else 0. */
GE_API(int) ge_MissType(double value, int *isMissing);

/* ---- Gets with a capacity ----
 *
 * A host that sizes its memory first (ge_ErrorSize, ge_MatSize, ge_StrSize,
 * ge_SymGet, ge_ArgInfo) and then gets relies on nothing changing the
 * symbol in between. An execution thread of a batch that reports an error or
 * replaces the global or the result list does, and a plain get then writes
 * past the host's memory. The forms ending in "Sized" (lower case "sized"
 * for the record forms) take the size of the host's memory, read dimensions
 * and values from one engine copy, and refuse what does not fit with the
 * own error "Buffer too small: <n> <unit> needed, <m> given", status 1.
 * A get refused for want of room leaves the global as it was, the argument
 * in its list and the get cursor where it was before the call, and still
 * stores the sizes needed, so the same call with larger memory reads the
 * same thing; an invalid index or type moves the cursor as the plain forms
 * do.
 * Memory sizes are in bytes for texts, in values for doubles, in entries
 * for pointer tables; a null memory counts as size 0.
 *
 * Safe without them: ge_ErrorGet into 2048 bytes (the error text never
 * exceeds 2047 characters), ge_PathGet into 1024 bytes, and the plain gets
 * whenever no execution thread runs in the workspace or on the list read.
 */

/* ---- Errors ---- */

/* Empties the error text. */
GE_API(int) ge_ErrorClear(void);
/* 1 shows each report in a message box; any other value appends it to the
 * error text. */
GE_API(int) ge_ErrorMode(int mode);
/* Copies the error text with its terminator into buffer (ge_ErrorSize + 1
 * bytes; 2048 bytes always suffice), then empties it. */
GE_API(int) ge_ErrorGet(char *buffer);
/* ge_ErrorGet into bufferSize bytes. *neededSize receives the size of the
 * text with its terminator; an empty text succeeds whatever bufferSize is.
 * When the text does not fit, it stays, buffer holds the empty text, and in
 * append mode the text then holds this call's report too, counted in
 * *neededSize. */
GE_API(int) ge_ErrorGetSized(char *buffer, int bufferSize, int *neededSize);
/* Stores the length of the error text, terminator not counted. */
GE_API(int) ge_ErrorSize(int *size);

/* ---- Captured output of the calling thread ---- */

/* Copies the captured text in CR LF form into buffer (bufferSize bytes) and
 * empties it. *neededSize always receives the bytes the CR LF form needs with
 * its terminator; when bufferSize is smaller, the text stays for a retry. */
GE_API(int) ge_OutputBufferGet(char *buffer, int bufferSize, int *neededSize);
/* Empties the captured text. */
GE_API(int) ge_OutputBufferClear(void);
/* Appends text to the captured text. */
GE_API(int) ge_OutputBufferSet(const char *text);
/* Stores the length of the captured text's CR LF form, terminator not
 * counted. */
GE_API(int) ge_OutputBufferSize(int *size);

/* ---- Workspaces ---- */

/* Creates workspace id (0..64) under name and makes it current. The first
 * creation starts the engine. */
GE_API(int) ge_CreateWorkspace(int id, const char *name);
/* Frees workspace id (0..64); an id never created is left alone. */
GE_API(int) ge_ClearWorkspace(int id);
/* Makes the created workspace id (1..64) current. */
GE_API(int) ge_SetWorkspace(int id);
/* Always null: engine handles are never handed out. */
GE_API(void *) gegetworkspacehandle(int id);

/* ---- Argument lists ---- */

/* Creates argument list id (1..1024), with an empty input list and an empty
 * result list, makes it current and sets the get cursor to 0. */
GE_API(int) ge_CreateArgList(int id);
/* Frees argument list id (0 = the current one); an id never created is left
 * alone. */
GE_API(int) ge_ClearArgList(int id);
/* Makes the created argument list id (1..1024) current. */
GE_API(int) ge_SetArgList(int id);
/* Describes argument index of the result list of id (0 = current list;
 * index 0 = the one after the get cursor): symbol type (6 matrix, 13 string,
 * 15 string array), rows, cols, size and attribute word. */
GE_API(int) ge_ArgInfo(int id, int index, int *type, int *rows, int *cols, int *size, int *attr);

/* ---- Running code ---- */

/* Runs engine code (execType 1: program text, a source-file path or a
 * compiled ".gcg" path) or calls the engine procedure named text (any other
 * execType) with the input list of inputList, storing its results as the
 * result list of resultList (0 = the current list). Runs on a thread of its
 * own: synchronously, appending what it printed to the caller's captured
 * output and returning 1 if anything in the run was reported; or, with a
 * batch armed, returning as soon as the thread has started. */
GE_API(int) ge_Exec(char *text, int inputList, int resultList, int execType);
/* Calls procedure procName in workspace (1..64) on the calling thread. */
GE_API(int) ge_ExecProc(char *procName, int inputList, int resultList, int threadSafe,
                        int workspace);

/* ---- Batches and thread control ---- */

/* type 1 arms a batch: every ge_Exec then starts a thread in the next slot
 * (1..1023); argIndex > 0 names the result argument gathered from each
 * thread into the rows of matrix global name (at most 79 characters).
 * type 2 waits for every thread in slot order, appends each one's output
 * between "\nOutput from Thread # n\n" and "\nEnd of Thread Output\n", and
 * stores the gathered matrix. */
GE_API(int) ge_ThreadSet(int type, char *name, int argIndex);
/* Joins the thread of slot (0..1023) when it has finished, else detaches it
 * and requests its cancellation: our engine then ends the run at its next
 * loop step, key poll or output, on every target, and the thread ends as a
 * cancelled one (nothing reported, nothing handed back). */
GE_API(int) ge_ThreadClose(int slot);
/* Closes every slot with a launched thread and leaves batch mode. */
GE_API(int) ge_ThreadCloseall(void);
/* Releases the thread of slot without cancelling it. */
GE_API(int) ge_ThreadDetach(int slot);
/* Stores whether the thread of slot exists, is detached, has finished. */
GE_API(int) ge_ThreadInfo(int slot, int *exists, int *detached, int *finished);
/* The thread-safe flag handed to the engine by later runs (0 or 1). */
GE_API(int) ge_ThreadSafe(int flag);
/* Records the host's choice of cancellation for later execution threads
 * (non-zero deferred, 0 asynchronous). Runs are always stopped the deferred
 * way: at the engine's loop steps, key polls and outputs (with an engine
 * without that stop: at the input hooks' key polls, and on Linux at the
 * engine's loop steps); stopping C++ code at an arbitrary instruction is not
 * safe. */
GE_API(int) ge_ThreadType(int flag);

/* ---- Keyboard feed ---- */

/* mode 1: value becomes the character waiting for engine programs that ask
 * for a key; mode 2: value becomes the time-out of a waiting request in
 * milliseconds (0 or less: no limit, default 10000). */
GE_API(int) ge_WorkThread(int mode, int value, int spare);

/* ---- Signal flag ----
 *
 * One on/off flag every process of the desktop sees (on while the global
 * atom "Vantrel_GE signal" exists). Each writes its outcome to *result and
 * returns 0. */

/* Removes every reference to the flag, then sets it: *result is the atom's
 * number (49152..65535), or 0.0 when the set failed. */
GE_API(int) ge_SignalSet(double *result);
/* *result 1.0 when the flag is on, else 0.0. */
GE_API(int) ge_SignalGet(double *result);
/* Removes one reference: *result 1.0 when the flag is off now (or was),
 * 0.0 when the clear failed. */
GE_API(int) ge_SignalClear(double *result);

/* ---- Display and the engine's output file ----
 *
 * The display file is TEMP's folder joined to "vantrel.txt"; the viewers are
 * started through the search path and waited for, and these operations
 * return the viewer's exit code, -1 when none could be started, or 1 after a
 * report. */

/* Writes the calling thread's captured output in CR LF form to the display
 * file, shows it and empties the captured output. */
GE_API(int) ge_Display(void);
/* Writes text unchanged to the display file and shows it. */
GE_API(int) ge_BufferShow(const char *text);
/* mode "show" opens the engine's output file in the viewer; "initialize",
 * "reset", "on" and "off" point the current workspace's engine output at
 * TEMP's geout.txt (on first use, or always with "initialize") and switch it
 * back to the start, on or off. Returns the engine's status for the
 * statement (0 or 1), or the viewer's for "show". */
GE_API(int) ge_Output(const char *mode);

/* Engine-callable (dllcall): plays the sound file (at most 255 characters)
 * and returns when it has ended; result is not written. Returns 0. */
GE_API(int) play_sound(double *result, const char *file);
/* Engine-callable: gives the top-level window titled title (at most 255
 * characters) the show state *command (truncated toward zero); *result is
 * the window's handle as a signed 32-bit number, 0.0 when none was found.
 * Returns 0. */
GE_API(int) show_window(double *result, const char *title, const double *command);

/* ---- Matrices ---- */

/* Global name of the current workspace becomes the rows x cols matrix data. */
GE_API(int) ge_MatPut(const char *name, int rows, int cols, const double *data);
/* Appends the matrix to the input list of list (index 0 or count + 1) or
 * replaces its argument index (1..count). */
GE_API(int) ge_MatPutArg(int list, int index, int rows, int cols, const double *data);
/* Stores the dimensions of matrix global name. */
GE_API(int) ge_MatSize(const char *name, int *rows, int *cols);
/* Copies the rows x cols values of matrix global name into data. */
GE_API(int) ge_MatGet(const char *name, double *data);
/* ge_MatGet into data, which holds capacity values. *rows and *cols receive
 * the dimensions of the matrix read, also when it does not fit. */
GE_API(int) ge_MatGetSized(const char *name, double *data, int capacity, int *rows, int *cols);
/* Takes matrix argument index (0 = the one after the get cursor) out of the
 * result list of list and copies its values into data; moves the cursor. */
GE_API(int) ge_MatGetArg(int list, int index, double *data);
/* ge_MatGetArg into data, which holds capacity values; *rows and *cols as
 * for ge_MatGetSized. */
GE_API(int) ge_MatGetArgSized(int list, int index, double *data, int capacity, int *rows,
                              int *cols);

/* ---- Strings ---- */

/* Global name of the current workspace becomes the string text. */
GE_API(int) ge_StrPut(const char *name, const char *text);
/* Appends or replaces a string argument of the input list, as ge_MatPutArg. */
GE_API(int) ge_StrPutArg(int list, int index, const char *text);
/* Stores the size of string global name, its terminating zero counted. */
GE_API(int) ge_StrSize(const char *name, int *size);
/* Copies string global name with its zero into buffer (ge_StrSize bytes). */
GE_API(int) ge_StrGet(const char *name, char *buffer);
/* ge_StrGet into bufferSize bytes; *neededSize receives the string's size
 * with its zero, also when it does not fit. */
GE_API(int) ge_StrGetSized(const char *name, char *buffer, int bufferSize, int *neededSize);
/* Takes string argument index out of the result list of list and copies it
 * with its zero into buffer; moves the get cursor. */
GE_API(int) ge_StrGetArg(int list, int index, char *buffer);
/* ge_StrGetArg into bufferSize bytes; *neededSize as for ge_StrGetSized. */
GE_API(int) ge_StrGetArgSized(int list, int index, char *buffer, int bufferSize, int *neededSize);

/* ---- String arrays ---- */

/* Global name becomes the rows x cols string array packed in block (each
 * text followed by one zero byte), lengths[i] being element i's characters.
 * At most 8191 elements. */
GE_API(int) ge_StrArrayPut(const char *name, int rows, int cols, const char *block,
                           const int *lengths);
/* Appends or replaces a packed string-array argument of the input list. */
GE_API(int) ge_StrArrayPutArg(int list, int index, int rows, int cols, const char *block,
                              const int *lengths);
/* Global name becomes the string array of rows x cols element texts. */
GE_API(int) gestrarrayput(const char *name, int rows, int cols, char **texts);
/* Appends or replaces a string-array argument of the input list. */
GE_API(int) gestrarrayputarg(int list, int index, int rows, int cols, char **texts);
/* Copies element (row, col) of string-array global name with its zero into
 * buffer and stores its length. */
GE_API(int) ge_StrArrayGet(const char *name, int row, int col, char *buffer, int *length);
/* ge_StrArrayGet into bufferSize bytes; *neededSize receives the element's
 * characters + 1, also when it does not fit. */
GE_API(int) ge_StrArrayGetSized(const char *name, int row, int col, char *buffer, int bufferSize,
                                int *length, int *neededSize);
/* The same for a string-array argument of the result list, which stays in
 * the list; index 0 with element (1, 1) moves the get cursor on. */
GE_API(int) ge_StrArrayGetArg(int list, int index, int row, int col, char *buffer, int *length);
/* ge_StrArrayGetArg into bufferSize bytes; *neededSize as for
 * ge_StrArrayGetSized. */
GE_API(int) ge_StrArrayGetArgSized(int list, int index, int row, int col, char *buffer,
                                   int bufferSize, int *length, int *neededSize);
/* Fills record's rows, cols, texts table and packed block (both provided by
 * the caller) from string-array global name. */
GE_API(int) gestrarrayget(const char *name, StrStruct *record);
/* gestrarrayget into a record whose texts table holds textsCapacity
 * pointers and whose block holds blockSize bytes. *neededTexts receives the
 * number of elements and *neededBlock the packed size, also when they do not
 * fit; the record is written only on success. */
GE_API(int) gestrarraygetsized(const char *name, StrStruct *record, int textsCapacity,
                               int blockSize, int *neededTexts, int *neededBlock);
/* Takes string-array argument index out of the result list of list and fills
 * record; moves the get cursor. */
GE_API(int) gestrarraygetarg(int list, int index, StrStruct *record);
/* gestrarraygetarg with the sizes of gestrarraygetsized. */
GE_API(int) gestrarraygetargsized(int list, int index, StrStruct *record, int textsCapacity,
                                  int blockSize, int *neededTexts, int *neededBlock);

/* ---- Symbols ---- */

/* Stores the type of name in the current workspace (0 when absent; 6 matrix,
 * 13 string, 15 string array). */
GE_API(int) ge_GlobalExist(const char *name, int *type);
/* Stores type, rows, cols, size (0 for a matrix, the string's size, the
 * packed size of a string array) and attribute word of name. */
GE_API(int) ge_SymGet(const char *name, int *type, int *rows, int *cols, int *size, int *attr);
/* Empties global name: a matrix becomes 0 x 0, a string or string array the
 * empty string. */
GE_API(int) ge_GlobalClear(const char *name);
/* Copies (copy 1) or moves global fromName of fromWorkspace to toName of
 * another workspace toWorkspace; 0 = the current workspace. */
GE_API(int) ge_GlobalToGlobal(int toWorkspace, const char *toName, int fromWorkspace,
                              const char *fromName, int copy);
/* Global name of workspace becomes argument index of the input list of list.
 * A matrix is moved unless copy is 1; a string or string array is copied
 * unless copy is 0. */
GE_API(int) ge_GlobalToArg(int list, int index, int workspace, const char *name, int copy);
/* Result argument fromIndex of fromList becomes input argument toIndex of
 * toList; copied when copy is 1, moved otherwise. */
GE_API(int) ge_ArgToArg(int toList, int toIndex, int fromList, int fromIndex, int copy);
/* Result argument index of list (no default) becomes global name of
 * workspace; copied when copy is 1, moved otherwise. */
GE_API(int) ge_ArgToGlobal(int workspace, const char *name, int list, int index, int copy);

/* ---- Host record entry points ----
 *
 * A second face for hosts that keep their data in the records above. Gets
 * copy a template record over the host's record (its name then reads
 * "NullMatrix", "NullStrArray" or "NullString") and hang a new, zero-filled
 * block into it, which belongs to the host from then on: give it back with
 * RecordFree. After a failed get the block is there all the same and is the
 * host's to free. Records passed by value travel whole on the stack. */

GE_API(int) ArgInfo(int id, int index, int *type, int *rows, int *cols, int *size, int *attr);
/* ge_ArgInfo, keeping only the type. */
GE_API(int) ArgType(int id, int index, int *type);
GE_API(int) ArgListCreate(int id);
GE_API(int) ArgListClear(int id);
GE_API(int) ArgListSet(int id);
GE_API(int) SymInfo(char *name, int *type, int *rows, int *cols, int *size, int *attr);
/* ge_SymGet, keeping only the type. */
GE_API(int) SymType(char *name, int *type);
GE_API(int) SymClear(char *name);
/* ge_Exec(code, 0, 0, 1). */
GE_API(int) ExecCode(char *code);
/* Collects a batch: ge_ThreadSet(2, "", 0). */
GE_API(int) ThreadEnd(void);
GE_API(int) ThreadClose(int slot);
GE_API(int) ThreadCloseall(void);
GE_API(int) ThreadDetach(int slot);
GE_API(int) ThreadInfo(int slot, int *exists, int *detached, int *finished);
/* ge_ThreadSafe(1) when the low eight bits of flag are not all zero, else 0. */
GE_API(int) ThreadSafe(int flag);
GE_API(int) ThreadType(int flag);
GE_API(int) WorkspaceSet(int id);
GE_API(int) ErrorClear(void);
GE_API(int) ErrorMode(int mode);
GE_API(int) ErrorSize(int *size);
GE_API(int) OutputClear(void);
GE_API(int) OutputSize(int *size);
GE_API(int) OutputSet(char *text);
/* ge_Copy(name) and ge_Paste(name). */
GE_API(int) ClipboardCopy(char *name);
GE_API(int) ClipboardPaste(char *name);
GE_API(int) PathSet(char *path);
GE_API(int) ProcessorInfo(int *count);
GE_API(int) MissVal(double *value);
GE_API(int) MissType(double value, int *isMissing);
GE_API(int) VantrelVsn(char *buffer, int size);
/* *value = element (row, col) of the host's record m (rows and cols from 1). */
GE_API(int) MatVal(double *value, Mat2DStruct m, int row, int col);
/* out->text = a new copy of element (row, col) of s, out->length its length. */
GE_API(int) StrArrayString(StringStruct *out, StrStruct s, int row, int col);
/* The error text (then emptied), the captured output in CR LF form (then
 * emptied) and the engine's home path (length 1024), each in a new block. */
GE_API(int) ErrorGet(StringStruct *r);
GE_API(int) OutputGet(StringStruct *r);
GE_API(int) PathGet(StringStruct *r);
/* *on = 1 while the signal flag is on, else 0. */
GE_API(int) SignalGet(int *on);
/* Set and clear the signal flag; a failure is reported. */
GE_API(int) SignalSet(void);
GE_API(int) SignalClear(void);
/* Frees a block that a get hung into a host record; null is fine. */
GE_API(int) RecordFree(void *block);

/* ---- Clipboard ----
 *
 * Plain text on the clipboard, opened for the window titled "GAUSS" when
 * there is one. A matrix is copied in its text form: each number as
 * "%16.8f" does, a tab after every number of a row but the last, "\r\n"
 * after the last. The lower-case functions are also called by engine code
 * (dllcall): result slot first, numbers as double *, texts as char *.
 *
 * dllcall passes raw memory: a matrix's own doubles and a string's own
 * characters, of exactly their size. Neither the engine nor these functions
 * can know more than the dimensions they are given, so the caller passes
 * dimensions no larger than the matrix (rows(x), cols(x)) and, for a text
 * that is written, a string as long as the text needs. What can be checked
 * is: null pointers, dimensions no matrix can have, formats, room in out. */

/* Writes the text form of the dims[0] x dims[1] matrix data (row-major;
 * dims truncated toward zero) into out, every number formatted with format,
 * which holds exactly one floating conversion (flags, width and precision of
 * at most three digits, no '*') and at most 253 characters; *result is the
 * number of characters written. out's room is its text: a C caller passes a
 * zero-terminated buffer whose length + 1 is its capacity (engine code
 * passes a string of blanks). A refused format or a text that does not fit
 * writes nothing to out and 0.0 to *result. Returns 0, or 1 after a report. */
GE_API(int) matrix_to_string(double *result, char *out, const char *format, const double *data,
                             const double *dims);
/* Empties the clipboard: *result 1.0, or 0.0 when it cannot be opened. */
GE_API(int) clear_clipboard(double *result);
/* Puts the text form of the *rows x *cols matrix data on the clipboard:
 * *result 0.0, or 1.0 when it failed. */
GE_API(int) copy_matrix_to_clipboard(double *result, const double *data, const double *rows,
                                     const double *cols);
/* Puts text on the clipboard: *result 0.0, or 1.0 when it failed. */
GE_API(int) copy_string_to_clipboard(double *result, const char *text);
/* Empty the clipboard (three names of one operation). */
GE_API(int) ge_Clear(void);
GE_API(int) ClipboardClear(void);
GE_API(int) geclear(void);
/* Copies global name of the current workspace: a matrix in its text form, a
 * string as it is, a string array as its first element; any other symbol
 * is left alone. gecopy is the same operation. */
GE_API(int) ge_Copy(const char *name);
GE_API(int) gecopy(const char *name);
/* Copies the clipboard's text with its terminator into buffer, of *size
 * bytes (truncated toward zero); *size becomes the text's length (0.0 when
 * there is no text) and *result 1.0, or 0.0 when there is no text, it is
 * empty or it does not fit (buffer then untouched). Returns 0, or 1 after a
 * report. */
GE_API(int) paste_from_clipboard(double *result, char *buffer, double *size);
/* Global name (a valid engine name of at most 255 characters) of the current
 * workspace becomes the clipboard's text (at most 16383 characters): a
 * matrix with one row a line when the text is a block of numbers with the
 * same count on every line, else a string, unchanged. A block whose lines
 * hold different counts is refused. Leaves "_zzc" (the line count) and "_zz"
 * in the workspace, and its engine output initialized and on. gepaste is
 * the same operation. */
GE_API(int) ge_Paste(const char *name);
GE_API(int) gepaste(const char *name);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* The overloaded entry points: static members that use no object, so a host
 * calls each like a plain function with exactly the parameters listed. By
 * name they act on globals of the current workspace; by index on argument
 * index (0 = the one after the get cursor) of the current argument list:
 * its input list for puts, its result list for gets. On Windows each is also
 * exported under the name a Microsoft compiler gives it. */
#define GE_MEMBER_(type) static GE_EXPORT_ type GE_CALL_
class Vantrel {
 public:
  /* Result argument index of list becomes global name of workspace
   * (copied), or input argument toIndex of toList. */
  GE_MEMBER_(int) ArgCopy(int workspace, char *name, int list, int index);
  GE_MEMBER_(int) ArgCopy(int toList, int toIndex, int fromList, int fromIndex);
  /* The same, moving instead of copying. */
  GE_MEMBER_(int) ArgMove(int workspace, char *name, int list, int index);
  GE_MEMBER_(int) ArgMove(int toList, int toIndex, int fromList, int fromIndex);
  /* Global fromName of fromWorkspace becomes toName of toWorkspace (copied),
   * or input argument index of list. */
  GE_MEMBER_(int) SymCopy(int toWorkspace, char *toName, int fromWorkspace, char *fromName);
  GE_MEMBER_(int) SymCopy(int list, int index, int workspace, char *name);
  /* The same, moving instead of copying. */
  GE_MEMBER_(int) SymMove(int toWorkspace, char *toName, int fromWorkspace, char *fromName);
  GE_MEMBER_(int) SymMove(int list, int index, int workspace, char *name);
  GE_MEMBER_(int) MatPut(Mat2DStruct m, char *name);
  GE_MEMBER_(int) MatPut(Mat2DStruct m, int index);
  GE_MEMBER_(int) ValPut(double value, char *name);
  GE_MEMBER_(int) ValPut(double value, int index);
  /* Note the order: the text first. */
  GE_MEMBER_(int) StrPut(char *text, char *name);
  GE_MEMBER_(int) StrPut(char *text, int index);
  GE_MEMBER_(int) StrArrayPut(StrStruct s, char *name);
  GE_MEMBER_(int) StrArrayPut(StrStruct s, int index);
  /* Calls a procedure with the current lists, or with the lists given. */
  GE_MEMBER_(int) ExecProc(char *procName);
  GE_MEMBER_(int) ExecProc(char *procName, int inputList, int resultList);
  /* Arms a batch that gathers nothing, or argument argIndex into global name. */
  GE_MEMBER_(int) ThreadBegin(void);
  GE_MEMBER_(int) ThreadBegin(char *name, int argIndex);
  /* Creates workspace 1, or id, named "Workspace#<id>". */
  GE_MEMBER_(int) WorkspaceCreate(void);
  GE_MEMBER_(int) WorkspaceCreate(int id);
  GE_MEMBER_(int) WorkspaceClear(void);
  GE_MEMBER_(int) WorkspaceClear(int id);
  /* ge_Display, or ge_BufferShow(text). */
  GE_MEMBER_(int) OutputShow(void);
  GE_MEMBER_(int) OutputShow(char *text);
  GE_MEMBER_(int) MatGet(Mat2DStruct *r, char *name);
  GE_MEMBER_(int) MatGet(Mat2DStruct *r, int index);
  GE_MEMBER_(int) StrGet(StringStruct *r, char *name);
  GE_MEMBER_(int) StrGet(StringStruct *r, int index);
  GE_MEMBER_(int) StrArrayGet(StrStruct *r, char *name);
  GE_MEMBER_(int) StrArrayGet(StrStruct *r, int index);
  /* A 1 x 1 matrix into *value; anything else is refused. */
  GE_MEMBER_(int) ValGet(double *value, char *name);
  GE_MEMBER_(int) ValGet(double *value, int index);
  /* Feeds the first byte of key as the waiting character, after setting the
   * keyboard time-out to seconds. */
  GE_MEMBER_(int) KeyPut(char *key);
  GE_MEMBER_(int) KeyPut(char *key, int seconds);
};
#endif

/* The record layout hosts rely on, checked where it is fixed. */
#if defined(__cplusplus)
#define GE_LAYOUT_CHECK_(condition, message) static_assert(condition, message)
#else
#define GE_LAYOUT_CHECK_(condition, message) _Static_assert(condition, message)
#endif
#include <stddef.h>
#if defined(_WIN32) && !defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
GE_LAYOUT_CHECK_(sizeof(Mat2DStruct) == 96 && offsetof(Mat2DStruct, data) == 92,
                 "Mat2DStruct layout");
GE_LAYOUT_CHECK_(sizeof(StrStruct) == 96 && offsetof(StrStruct, texts) == 88 &&
                     offsetof(StrStruct, block) == 92,
                 "StrStruct layout");
GE_LAYOUT_CHECK_(sizeof(StringStruct) == 88 && offsetof(StringStruct, text) == 84,
                 "StringStruct layout");
#else
GE_LAYOUT_CHECK_(sizeof(Mat2DStruct) == 104 && offsetof(Mat2DStruct, data) == 96,
                 "Mat2DStruct layout");
GE_LAYOUT_CHECK_(sizeof(StrStruct) == 104 && offsetof(StrStruct, texts) == 88 &&
                     offsetof(StrStruct, block) == 96,
                 "StrStruct layout");
GE_LAYOUT_CHECK_(sizeof(StringStruct) == 96 && offsetof(StringStruct, text) == 88,
                 "StringStruct layout");
#endif

#endif /* VANTREL_GE_H */
