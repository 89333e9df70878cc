// The list of engine functions the bridge calls, one X(...) entry each:
// X(result type, name, parameter list, argument list). The engine must have
// every one of GE_ENGINE_FUNCTIONS; those of GE_ENGINE_OPTIONAL_FUNCTIONS it
// may lack.
// It generates the engine seam (engine_seam.h) and the test doubles that
// replace or count engine calls, so that the three always agree.
#ifndef VANTREL_ENGINE_ENGINE_FUNCTIONS_H
#define VANTREL_ENGINE_ENGINE_FUNCTIONS_H

#include "engine_extensions.h"
#include "gauss_api.h"

#define GE_ENGINE_FUNCTIONS(X)                                                                     \
  X(int, GAUSS_Initialize, (void), ())                                                             \
  X(void, GAUSS_Shutdown, (void), ())                                                              \
  X(void, GAUSS_HookProgramInputChar, (GAUSS_InputHook hook), (hook))                              \
  X(void, GAUSS_HookProgramInputCharBlocking, (GAUSS_InputHook hook), (hook))                      \
  X(void, GAUSS_HookProgramOutput, (GAUSS_OutputHook hook), (hook))                                \
  X(void, GAUSS_HookProgramErrorOutput, (GAUSS_OutputHook hook), (hook))                           \
  X(int, GAUSS_GetHome, (char *buffer), (buffer))                                                  \
  X(int, GAUSS_SetHome, (const char *path), (path))                                                \
  X(GAUSS_Workspace *, GAUSS_CreateWorkspace, (const char *name), (name))                          \
  X(void, GAUSS_FreeWorkspace, (GAUSS_Workspace * ws), (ws))                                       \
  X(GAUSS_Program *, GAUSS_CompileString,                                                          \
    (GAUSS_Workspace * ws, const char *text, int f1, int f2), (ws, text, f1, f2))                  \
  X(GAUSS_Program *, GAUSS_CompileFile, (GAUSS_Workspace * ws, const char *path, int f1, int f2),  \
    (ws, path, f1, f2))                                                                            \
  X(GAUSS_Program *, GAUSS_LoadCompiledFile, (GAUSS_Workspace * ws, const char *path), (ws, path)) \
  X(GAUSS_Program *, GAUSS_CreateProgram, (GAUSS_Workspace * ws, int f), (ws, f))                  \
  X(int, GAUSS_Execute, (GAUSS_Program * program), (program))                                      \
  X(GAUSS_ArgList_t *, GAUSS_CallProc,                                                             \
    (GAUSS_Program * program, const char *name, GAUSS_ArgList_t *input), (program, name, input))   \
  X(void, GAUSS_FreeProgram, (GAUSS_Program * program), (program))                                 \
  X(int, GAUSS_GetSymbolType, (GAUSS_Workspace * ws, const char *name), (ws, name))                \
  X(GAUSS_Matrix_t *, GAUSS_GetMatrix, (GAUSS_Workspace * ws, const char *name), (ws, name))       \
  X(GAUSS_Matrix_t *, GAUSS_GetMatrixAndClear, (GAUSS_Workspace * ws, const char *name),           \
    (ws, name))                                                                                    \
  X(GAUSS_String_t *, GAUSS_GetString, (GAUSS_Workspace * ws, const char *name), (ws, name))       \
  X(GAUSS_StringArray_t *, GAUSS_GetStringArray, (GAUSS_Workspace * ws, const char *name),         \
    (ws, name))                                                                                    \
  X(int, GAUSS_GetMatrixInfo, (GAUSS_Workspace * ws, GAUSS_MatrixInfo_t * info, const char *name), \
    (ws, info, name))                                                                              \
  X(int, GAUSS_MoveMatrixToGlobal, (GAUSS_Workspace * ws, GAUSS_Matrix_t * m, const char *name),   \
    (ws, m, name))                                                                                 \
  X(int, GAUSS_MoveStringToGlobal, (GAUSS_Workspace * ws, GAUSS_String_t * s, const char *name),   \
    (ws, s, name))                                                                                 \
  X(int, GAUSS_MoveStringArrayToGlobal,                                                            \
    (GAUSS_Workspace * ws, GAUSS_StringArray_t * a, const char *name), (ws, a, name))              \
  X(int, GAUSS_CopyStringToGlobal, (GAUSS_Workspace * ws, GAUSS_String_t * s, const char *name),   \
    (ws, s, name))                                                                                 \
  X(int, GAUSS_CopyGlobal,                                                                         \
    (GAUSS_Workspace * toWs, const char *toName, GAUSS_Workspace *fromWs, const char *fromName),   \
    (toWs, toName, fromWs, fromName))                                                              \
  X(int, GAUSS_PutDouble, (GAUSS_Workspace * ws, double value, const char *name),                  \
    (ws, value, name))                                                                             \
  X(GAUSS_ArgList_t *, GAUSS_CreateArgList, (void), ())                                            \
  X(void, GAUSS_FreeArgList, (GAUSS_ArgList_t * list), (list))                                     \
  X(int, GAUSS_MoveMatrixToArg, (GAUSS_ArgList_t * list, GAUSS_Matrix_t * m, int n), (list, m, n)) \
  X(int, GAUSS_MoveStringToArg, (GAUSS_ArgList_t * list, GAUSS_String_t * s, int n), (list, s, n)) \
  X(int, GAUSS_MoveStringArrayToArg, (GAUSS_ArgList_t * list, GAUSS_StringArray_t * a, int n),     \
    (list, a, n))                                                                                  \
  X(int, GAUSS_CopyStringArrayToArg, (GAUSS_ArgList_t * list, GAUSS_StringArray_t * a, int n),     \
    (list, a, n))                                                                                  \
  X(GAUSS_Matrix_t *, GAUSS_CopyArgToMatrix, (GAUSS_ArgList_t * list, int n), (list, n))           \
  X(GAUSS_Matrix_t *, GAUSS_MoveArgToMatrix, (GAUSS_ArgList_t * list, int n), (list, n))           \
  X(GAUSS_String_t *, GAUSS_CopyArgToString, (GAUSS_ArgList_t * list, int n), (list, n))           \
  X(GAUSS_String_t *, GAUSS_MoveArgToString, (GAUSS_ArgList_t * list, int n), (list, n))           \
  X(GAUSS_StringArray_t *, GAUSS_CopyArgToStringArray, (GAUSS_ArgList_t * list, int n), (list, n)) \
  X(GAUSS_StringArray_t *, GAUSS_MoveArgToStringArray, (GAUSS_ArgList_t * list, int n), (list, n)) \
  X(int, GAUSS_CopyArgToArg,                                                                       \
    (GAUSS_ArgList_t * toList, int toN, GAUSS_ArgList_t *fromList, int fromN),                     \
    (toList, toN, fromList, fromN))                                                                \
  X(int, GAUSS_MoveArgToArg,                                                                       \
    (GAUSS_ArgList_t * toList, int toN, GAUSS_ArgList_t *fromList, int fromN),                     \
    (toList, toN, fromList, fromN))                                                                \
  X(GAUSS_Matrix_t *, GAUSS_Matrix, (int rows, int cols, const double *values),                    \
    (rows, cols, values))                                                                          \
  X(GAUSS_Matrix_t *, GAUSS_MatrixAlias, (int rows, int cols, double *values),                     \
    (rows, cols, values))                                                                          \
  X(GAUSS_String_t *, GAUSS_String, (const char *text), (text))                                    \
  X(GAUSS_StringArray_t *, GAUSS_StringArray, (int rows, int cols, char **texts),                  \
    (rows, cols, texts))                                                                           \
  X(void, GAUSS_FreeMatrix, (GAUSS_Matrix_t * m), (m))                                             \
  X(void, GAUSS_FreeString, (GAUSS_String_t * s), (s))                                             \
  X(void, GAUSS_FreeStringArray, (GAUSS_StringArray_t * a), (a))                                   \
  X(int, GAUSS_GetError, (void), ())                                                               \
  X(void, GAUSS_SetError, (int number), (number))                                                  \
  X(char *, GAUSS_ErrorText, (char *buffer, int number), (buffer, number))

// Functions of our engine beyond the engine interface (engine_extensions.h),
// in the same form. The loader takes each one the engine has; for one it
// lacks, the table holds a stand-in that fails at once (MissingEngine), and
// the bridge works as it does without it.
#define GE_ENGINE_OPTIONAL_FUNCTIONS(X) X(int, MTENGRT_WatchStop, (const int *request), (request))

// Both lists: every entry of the engine seam's table.
#define GE_ENGINE_ALL_FUNCTIONS(X) \
  GE_ENGINE_FUNCTIONS(X)           \
  GE_ENGINE_OPTIONAL_FUNCTIONS(X)

#endif  // VANTREL_ENGINE_ENGINE_FUNCTIONS_H
