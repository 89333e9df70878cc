/*
 * The engine library's interface: every GAUSS_* function the bridge calls,
 * and the records whose fields the bridge reads in place.
 *
 * The bridge loads, from its own folder at its first engine call, an engine
 * library that exports exactly these functions (libmtengrt.so /
 * mtengrt.dll). Handles (workspaces, programs) are opaque; a null handle or
 * record, or a non-zero int result, means failure, and the engine then holds
 * an error number for GAUSS_GetError().
 *
 * Ownership: a record passed to a Move function passes to the engine, which
 * frees it (also when the call fails). Every other record the caller
 * receives is the caller's to free with the matching GAUSS_Free* function.
 *
 * A failing int function returns the error number it set; success leaves the
 * error number as it was (like errno). Workspace, program and argument-list
 * handles are checked against the engine's live handles: one that was freed,
 * or given out before a GAUSS_Shutdown, fails with an error and is never
 * dereferenced. Any number of threads may call the engine at once.
 */
#ifndef VANTREL_ENGINE_GAUSS_API_H
#define VANTREL_ENGINE_GAUSS_API_H

#if defined(_WIN32)
#if defined(MTENGRT_BUILDING)
#define GAUSS_EXPORT __declspec(dllexport)
#else
#define GAUSS_EXPORT __declspec(dllimport)
#endif
#else
#define GAUSS_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Symbol types, as GAUSS_GetSymbolType and argument descriptors give them. */
enum {
  GAUSS_TYPE_NONE = 0,
  GAUSS_TYPE_MATRIX = 6,
  GAUSS_TYPE_STRING = 13,
  GAUSS_TYPE_STRING_ARRAY = 15
};

/* Error numbers the engine gives for its own failures of life and home. */
enum { GAUSS_ERROR_ALREADY_STARTED = 482, GAUSS_ERROR_PATH_TOO_LONG = 483 };

/* Size of the buffer GAUSS_GetHome fills and of GAUSS_ErrorText's buffer. */
#define GAUSS_HOME_BUFFER_SIZE 1024
#define GAUSS_ERROR_TEXT_SIZE 128

typedef struct GAUSS_Workspace GAUSS_Workspace;
typedef struct GAUSS_Program GAUSS_Program;

/* A real matrix: rows x cols doubles in row-major order. */
typedef struct GAUSS_Matrix_t {
  double *values;
  int rows;
  int cols;
  int engineFlags; /* the engine's own; callers never read or write it */
} GAUSS_Matrix_t;

/* A string: size counts the terminating zero. */
typedef struct GAUSS_String_t {
  char *text;
  int size;
} GAUSS_String_t;

/* One element of a string array: where its text starts in the pool, and
 * its length in characters without the terminator. */
typedef struct GAUSS_StringElement_t {
  int offset;
  int length;
} GAUSS_StringElement_t;

/* A string array of rows x cols elements in row-major order. `table` starts
 * one block: rows*cols elements, then at `poolOffset` bytes from `table` the
 * pool of zero-terminated texts, `size` bytes long (the sum over the
 * elements of length + 1). Element i's text is at
 * (char *)table + poolOffset + table[i].offset. */
typedef struct GAUSS_StringArray_t {
  GAUSS_StringElement_t *table;
  int rows;
  int cols;
  int size;
  int poolOffset;
} GAUSS_StringArray_t;

/* What GAUSS_GetMatrixInfo reports of a matrix global, without a copy. */
typedef struct GAUSS_MatrixInfo_t {
  int rows;
  int cols;
  int attr;
} GAUSS_MatrixInfo_t;

/* One argument of an argument list. For a matrix, `values` points at its
 * doubles and `size` is 0; for a string, rows and cols are 1 and `size` is
 * its size with the terminator; for a string array `size` is its packed
 * size. attr and reserved are 0. A position whose value was moved out has
 * type GAUSS_TYPE_NONE and all other fields 0. 40 bytes on 32-bit targets.
 * `values` stays valid until the list changes; the engine may share those
 * values with globals and other lists, so callers only read through it. */
typedef struct GAUSS_ArgDescriptor_t {
  int type;
  int rows;
  int cols;
  int attr;
  int size;
  double *values;
  int reserved[4];
} GAUSS_ArgDescriptor_t;

/* An argument list. `count` and `descriptors` are read in place by callers;
 * descriptor number n (counted from 1) is descriptors[n - 1]. Several threads
 * may read a list at once; reading it in place must not overlap a change
 * made by another thread. */
typedef struct GAUSS_ArgList_t {
  int count;
  GAUSS_ArgDescriptor_t *descriptors;
} GAUSS_ArgList_t;

/* Hooks run on the thread that runs the engine program. The input hooks
 * return a character code, 0 for none. */
typedef int (*GAUSS_InputHook)(void);
typedef void (*GAUSS_OutputHook)(const char *text);

/* ---- Life ---- */

/* Starts the engine: 0, or GAUSS_ERROR_ALREADY_STARTED when it runs already. */
GAUSS_EXPORT int GAUSS_Initialize(void);
/* Stops the engine and frees every workspace, program and argument list it
 * holds. Harmless when the engine is not started. */
GAUSS_EXPORT void GAUSS_Shutdown(void);

/* Install a hook for the calling thread only; null removes it. Without an
 * output hook, output goes to standard output, and error output to standard
 * error. Hooks belong to the thread, not to the engine's life: a shutdown
 * keeps them. */
GAUSS_EXPORT void GAUSS_HookProgramInputChar(GAUSS_InputHook hook);
GAUSS_EXPORT void GAUSS_HookProgramInputCharBlocking(GAUSS_InputHook hook);
GAUSS_EXPORT void GAUSS_HookProgramOutput(GAUSS_OutputHook hook);
GAUSS_EXPORT void GAUSS_HookProgramErrorOutput(GAUSS_OutputHook hook);

/* ---- Home path ---- */

/* Copies the home path with its terminator into buffer
 * (GAUSS_HOME_BUFFER_SIZE bytes). 0. The home path is empty until the engine
 * is first started; the start sets it to the current directory unless a path
 * has been set. A shutdown keeps it. */
GAUSS_EXPORT int GAUSS_GetHome(char *buffer);
/* 0, or GAUSS_ERROR_PATH_TOO_LONG (path unchanged) when the path with its
 * terminator does not fit the buffer. */
GAUSS_EXPORT int GAUSS_SetHome(const char *path);

/* ---- Workspaces ---- */

/* Creating workspaces, programs and argument lists needs a started engine.
 * Freeing a null or unknown handle does nothing. A workspace's programs are
 * freed with it. */

GAUSS_EXPORT GAUSS_Workspace *GAUSS_CreateWorkspace(const char *name);
GAUSS_EXPORT void GAUSS_FreeWorkspace(GAUSS_Workspace *workspace);

/* ---- Programs ---- */

/* Compiling gives a program bound to its workspace, which may be executed
 * any number of times, by any number of threads at once; the thread-safe
 * flags change nothing. A compile or runtime error gives null or a non-zero
 * result, sets the error number, makes GAUSS_ErrorText give a text that says
 * what and where (for the failing thread) and writes that text to the
 * thread's error-output hook. Relative file names are taken from the home
 * path; `\` separates directories on every platform. GAUSS_LoadCompiledFile
 * accepts only files written by this engine's `compile`. Procedures that an
 * executed program defines stay in its workspace. GAUSS_CreateProgram makes
 * an empty program bound to its workspace: executing it does nothing; it
 * serves GAUSS_CallProc. */

GAUSS_EXPORT GAUSS_Program *GAUSS_CompileString(GAUSS_Workspace *workspace, const char *text,
                                                int threadSafe, int threadSafeAgain);
GAUSS_EXPORT GAUSS_Program *GAUSS_CompileFile(GAUSS_Workspace *workspace, const char *path,
                                              int threadSafe, int threadSafeAgain);
GAUSS_EXPORT GAUSS_Program *GAUSS_LoadCompiledFile(GAUSS_Workspace *workspace, const char *path);
GAUSS_EXPORT GAUSS_Program *GAUSS_CreateProgram(GAUSS_Workspace *workspace, int threadSafe);
GAUSS_EXPORT int GAUSS_Execute(GAUSS_Program *program);
/* Calls procedure `name` with the arguments of `input` (a live list, maybe
 * empty, left unchanged) and gives a new list of its results. */
GAUSS_EXPORT GAUSS_ArgList_t *GAUSS_CallProc(GAUSS_Program *program, const char *name,
                                             GAUSS_ArgList_t *input);
GAUSS_EXPORT void GAUSS_FreeProgram(GAUSS_Program *program);

/* ---- Globals (names are case-insensitive) ---- */

/* GAUSS_TYPE_NONE for an absent name (no error set); also for an unknown
 * workspace or a null or empty name, which set an error. */
GAUSS_EXPORT int GAUSS_GetSymbolType(GAUSS_Workspace *workspace, const char *name);
/* Copies of a global, the caller's to free; null when it is absent or of
 * another type. */
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_GetMatrix(GAUSS_Workspace *workspace, const char *name);
/* Takes the matrix out of the global, which is left an empty 0 x 0 matrix;
 * its storage is handed over without a copy when nothing else shares it. */
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_GetMatrixAndClear(GAUSS_Workspace *workspace, const char *name);
GAUSS_EXPORT GAUSS_String_t *GAUSS_GetString(GAUSS_Workspace *workspace, const char *name);
GAUSS_EXPORT GAUSS_StringArray_t *GAUSS_GetStringArray(GAUSS_Workspace *workspace,
                                                       const char *name);
/* Rows, cols and attr (0 for every real matrix) of a matrix global, without
 * copying its values; non-zero when `name` is absent or no matrix. */
GAUSS_EXPORT int GAUSS_GetMatrixInfo(GAUSS_Workspace *workspace, GAUSS_MatrixInfo_t *info,
                                     const char *name);
/* Store a record as global `name`, creating or replacing it (of any type).
 * The record passes to the engine, which frees it also when the call fails;
 * a matrix record made by GAUSS_Matrix is adopted without copying, an
 * alias's values are copied. */
GAUSS_EXPORT int GAUSS_MoveMatrixToGlobal(GAUSS_Workspace *workspace, GAUSS_Matrix_t *matrix,
                                          const char *name);
GAUSS_EXPORT int GAUSS_MoveStringToGlobal(GAUSS_Workspace *workspace, GAUSS_String_t *string,
                                          const char *name);
GAUSS_EXPORT int GAUSS_MoveStringArrayToGlobal(GAUSS_Workspace *workspace,
                                               GAUSS_StringArray_t *array, const char *name);
/* Stores a copy of the record; the caller keeps it. */
GAUSS_EXPORT int GAUSS_CopyStringToGlobal(GAUSS_Workspace *workspace, GAUSS_String_t *string,
                                          const char *name);
/* Copies a global of any type, also between workspaces and onto itself;
 * non-zero when the source is absent. */
GAUSS_EXPORT int GAUSS_CopyGlobal(GAUSS_Workspace *toWorkspace, const char *toName,
                                  GAUSS_Workspace *fromWorkspace, const char *fromName);
/* Stores `value` as a 1 x 1 matrix. */
GAUSS_EXPORT int GAUSS_PutDouble(GAUSS_Workspace *workspace, double value, const char *name);

/* ---- Argument lists ----
 * Pure data like records: lists can be made and used whether or not the
 * engine runs (GAUSS_Shutdown frees them with everything else). */

GAUSS_EXPORT GAUSS_ArgList_t *GAUSS_CreateArgList(void);
GAUSS_EXPORT void GAUSS_FreeArgList(GAUSS_ArgList_t *list);
/* Store a record at argument number n: 0 appends, 1..count replaces; any
 * other n fails and changes nothing. The Move functions' record passes to
 * the engine, which frees it also when the call fails; CopyStringArrayToArg
 * stores a copy and the caller keeps its record. */
GAUSS_EXPORT int GAUSS_MoveMatrixToArg(GAUSS_ArgList_t *list, GAUSS_Matrix_t *matrix, int n);
GAUSS_EXPORT int GAUSS_MoveStringToArg(GAUSS_ArgList_t *list, GAUSS_String_t *string, int n);
GAUSS_EXPORT int GAUSS_MoveStringArrayToArg(GAUSS_ArgList_t *list, GAUSS_StringArray_t *array,
                                            int n);
GAUSS_EXPORT int GAUSS_CopyStringArrayToArg(GAUSS_ArgList_t *list, GAUSS_StringArray_t *array,
                                            int n);
/* Copy gives a copy of argument n; Move takes it out of the list, whose
 * position n then holds no value (type GAUSS_TYPE_NONE; count unchanged).
 * Null, with an error, for a number outside 1..count, a position that holds
 * no value, or an argument of another type. */
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_CopyArgToMatrix(GAUSS_ArgList_t *list, int n);
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_MoveArgToMatrix(GAUSS_ArgList_t *list, int n);
GAUSS_EXPORT GAUSS_String_t *GAUSS_CopyArgToString(GAUSS_ArgList_t *list, int n);
GAUSS_EXPORT GAUSS_String_t *GAUSS_MoveArgToString(GAUSS_ArgList_t *list, int n);
GAUSS_EXPORT GAUSS_StringArray_t *GAUSS_CopyArgToStringArray(GAUSS_ArgList_t *list, int n);
GAUSS_EXPORT GAUSS_StringArray_t *GAUSS_MoveArgToStringArray(GAUSS_ArgList_t *list, int n);
/* Copy or move argument fromN of fromList (of any type) to target number toN
 * of toList, by the rule of the store functions above; both may be one
 * list. Non-zero, nothing changed, when fromN is outside 1..count or holds
 * no value. */
GAUSS_EXPORT int GAUSS_CopyArgToArg(GAUSS_ArgList_t *toList, int toN, GAUSS_ArgList_t *fromList,
                                    int fromN);
GAUSS_EXPORT int GAUSS_MoveArgToArg(GAUSS_ArgList_t *toList, int toN, GAUSS_ArgList_t *fromList,
                                    int fromN);

/* ---- Records ----
 * Records can be made whether or not the engine runs. Negative dimensions,
 * and counts or sizes that do not fit an int, give null with an error. The
 * Free functions ignore null. */

/* A matrix record holding a copy of rows*cols values. */
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_Matrix(int rows, int cols, const double *values);
/* A matrix record that refers to the caller's values without copying them;
 * (0, 0, null) gives an empty matrix. Freeing it leaves the values alone. */
GAUSS_EXPORT GAUSS_Matrix_t *GAUSS_MatrixAlias(int rows, int cols, double *values);
GAUSS_EXPORT GAUSS_String_t *GAUSS_String(const char *text);
/* A string array copied from a row-major table of rows*cols texts; a null
 * text counts as the empty text. */
GAUSS_EXPORT GAUSS_StringArray_t *GAUSS_StringArray(int rows, int cols, char **texts);
GAUSS_EXPORT void GAUSS_FreeMatrix(GAUSS_Matrix_t *matrix);
GAUSS_EXPORT void GAUSS_FreeString(GAUSS_String_t *string);
GAUSS_EXPORT void GAUSS_FreeStringArray(GAUSS_StringArray_t *array);

/* ---- Errors (the error number is kept per thread) ---- */

GAUSS_EXPORT int GAUSS_GetError(void);
GAUSS_EXPORT void GAUSS_SetError(int number);
/* Writes the text of error `number` into buffer (GAUSS_ERROR_TEXT_SIZE
 * bytes, never more, always terminated) and returns buffer; null for a null
 * buffer. Every number has a text; unknown ones "Unknown error <number>". */
GAUSS_EXPORT char *GAUSS_ErrorText(char *buffer, int number);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(void *) != 4 || sizeof(GAUSS_ArgDescriptor_t) == 40,
              "argument descriptors are 40 bytes on 32-bit targets");
#endif

#endif /* VANTREL_ENGINE_GAUSS_API_H */
