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
#define GE_EXPORT_ __declspec(dllexport)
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

/* ---- Errors ---- */

/* Empties the error text. */
GE_API(int) ge_ErrorClear(void);
/* 1 shows each report in a message box; any other value appends it to the
 * error text. */
GE_API(int) ge_ErrorMode(int mode);
/* Copies the error text with its terminator into buffer (ge_ErrorSize + 1
 * bytes), then empties it. */
GE_API(int) ge_ErrorGet(char *buffer);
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

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_GE_H */
