/* A host that loads the library at run time, binds its operations by their
 * plain names as a spreadsheet macro host declares them, and runs a whole
 * workflow: workspace, matrix in and out, strings, code that prints, a
 * procedure call and its results, a threaded batch, a failure and its error
 * text. */
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#if defined(_WIN64)
#define HOSTCALL
#else
#define HOSTCALL __stdcall
#endif
typedef HMODULE Library;
static Library Open(const char *path) { return LoadLibraryA(path); }
static void *Bind(Library library, const char *name) {
  return (void *)GetProcAddress(library, name);
}
static void Close(Library library) { FreeLibrary(library); }
#else
#include <dlfcn.h>
#define HOSTCALL
typedef void *Library;
static Library Open(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *Bind(Library library, const char *name) { return dlsym(library, name); }
static void Close(Library library) { dlclose(library); }
#endif

/* The operations as the host declares them. */
typedef int(HOSTCALL *IntFn)(int);
typedef int(HOSTCALL *VoidFn)(void);
typedef int(HOSTCALL *CreateWorkspaceFn)(int, const char *);
typedef int(HOSTCALL *MatPutFn)(const char *, int, int, const double *);
typedef int(HOSTCALL *MatSizeFn)(const char *, int *, int *);
typedef int(HOSTCALL *MatGetFn)(const char *, double *);
typedef int(HOSTCALL *MatPutArgFn)(int, int, int, int, const double *);
typedef int(HOSTCALL *StrPutFn)(const char *, const char *);
typedef int(HOSTCALL *StrSizeFn)(const char *, int *);
typedef int(HOSTCALL *StrGetFn)(const char *, char *);
typedef int(HOSTCALL *ErrorSizeFn)(int *);
typedef int(HOSTCALL *ErrorGetFn)(char *);
typedef int(HOSTCALL *VersionFn)(char *, int);
typedef int(HOSTCALL *MissTypeFn)(double, int *);
typedef int(HOSTCALL *ArgInfoFn)(int, int, int *, int *, int *, int *, int *);
typedef int(HOSTCALL *ExecFn)(char *, int, int, int);
typedef int(HOSTCALL *ThreadSetFn)(int, char *, int);
typedef int(HOSTCALL *MatGetArgFn)(int, int, double *);
typedef int(HOSTCALL *OutputGetFn)(char *, int, int *);

static int failures = 0;
#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                               \
    }                                                                           \
  } while (0)

#define BIND(type, name) type name = (type)Bind(library, #name); CHECK(name != NULL)

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dynamic_host LIBRARY\n");
    return 2;
  }
  Library library = Open(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  BIND(IntFn, ge_ErrorMode);
  BIND(CreateWorkspaceFn, ge_CreateWorkspace);
  BIND(IntFn, ge_CreateArgList);
  BIND(MatPutFn, ge_MatPut);
  BIND(MatSizeFn, ge_MatSize);
  BIND(MatGetFn, ge_MatGet);
  BIND(MatPutArgFn, ge_MatPutArg);
  BIND(StrPutFn, ge_StrPut);
  BIND(StrSizeFn, ge_StrSize);
  BIND(StrGetFn, ge_StrGet);
  BIND(ErrorSizeFn, ge_ErrorSize);
  BIND(ErrorGetFn, ge_ErrorGet);
  BIND(VersionFn, ge_Version);
  BIND(MissTypeFn, ge_MissType);
  BIND(ArgInfoFn, ge_ArgInfo);
  BIND(IntFn, ge_SetWorkspace);
  BIND(IntFn, ge_ClearWorkspace);
  BIND(VoidFn, ge_Shutdown);
  BIND(ExecFn, ge_Exec);
  BIND(ThreadSetFn, ge_ThreadSet);
  BIND(MatGetArgFn, ge_MatGetArg);
  BIND(OutputGetFn, ge_OutputBufferGet);
#if defined(_WIN32) && !defined(_WIN64)
  /* Only the plain names: no decorated spelling is exported. */
  CHECK(Bind(library, "ge_MatPut@16") == NULL);
  CHECK(Bind(library, "_ge_MatPut@16") == NULL);
#endif
  if (failures != 0) return 1;

  ge_ErrorMode(0);
  CHECK(ge_CreateWorkspace(1, "Workspace#1") == 0);
  CHECK(ge_CreateArgList(1) == 0);

  /* A matrix in and out, many times: a wrong calling convention would
   * unbalance the stack on 32-bit Windows. */
  for (int round = 0; round < 200; ++round) {
    const double x[6] = {1, 2, 3, 4, 5, round};
    double back[6] = {0};
    int rows = 0, cols = 0;
    CHECK(ge_MatPut("x", 2, 3, x) == 0);
    CHECK(ge_MatSize("x", &rows, &cols) == 0 && rows == 2 && cols == 3);
    CHECK(ge_MatGet("x", back) == 0 && memcmp(x, back, sizeof x) == 0);
  }

  char text[64];
  int size = 0;
  CHECK(ge_StrPut("s", "hello") == 0);
  CHECK(ge_StrSize("s", &size) == 0 && size == 6);
  CHECK(ge_StrGet("s", text) == 0 && strcmp(text, "hello") == 0);

  const double one = 1;
  int type = 0, rows = 0, cols = 0, bytes = 0, attr = 0;
  CHECK(ge_MatPutArg(1, 0, 1, 1, &one) == 0);
  CHECK(ge_ArgInfo(1, 1, &type, &rows, &cols, &bytes, &attr) == 1);  /* results are empty */

  /* Code that uses the matrix and prints. */
  char output[256];
  int needed = 0;
  char code[] = "print sumc(x');";
  CHECK(ge_Exec(code, 0, 0, 1) == 0);
  CHECK(ge_OutputBufferGet(output, (int)sizeof output, &needed) == 0);
  CHECK(strcmp(output, "      6.00000000\r\n    208.00000000\r\n") == 0);

  /* A procedure call with the input list filled above. */
  char definition[] = "proc (1) = twice(a); retp(2 * a); endp;";
  char procedure[] = "twice";
  double result = 0;
  CHECK(ge_Exec(definition, 0, 0, 1) == 0);
  CHECK(ge_Exec(procedure, 1, 2, 2) == 0);
  CHECK(ge_MatGetArg(2, 0, &result) == 0 && result == 2);

  /* A batch of two calls, gathered into one matrix. */
  char name[] = "gathered";
  char none[] = "";
  double gathered[2] = {0, 0};
  CHECK(ge_ThreadSet(1, name, 1) == 0);
  CHECK(ge_Exec(procedure, 1, 3, 2) == 0);
  CHECK(ge_Exec(procedure, 1, 4, 2) == 0);
  CHECK(ge_ThreadSet(2, none, 0) == 0);
  CHECK(ge_MatSize("gathered", &rows, &cols) == 0 && rows == 2 && cols == 1);
  CHECK(ge_MatGet("gathered", gathered) == 0 && gathered[0] == 2 && gathered[1] == 2);

  char version[8];
  CHECK(ge_Version(version, 7) == 0 && strcmp(version, "5.1.5") == 0);
  int missing = -1;
  CHECK(ge_MissType(0.5, &missing) == 0 && missing == 0);  /* a double passed by value */

  /* A failure and its error text. */
  char report[2048];
  CHECK(ge_SetWorkspace(9) == 1);
  CHECK(ge_ErrorSize(&size) == 0 && size > 0 && size < (int)sizeof report);
  CHECK(ge_ErrorGet(report) == 0);
  CHECK(strstr(report, "WS not yet created") != NULL);

  CHECK(ge_ClearWorkspace(1) == 0);
  CHECK(ge_Shutdown() == 0);
  Close(library);
  if (failures == 0) printf("dynamic_host: all checks passed\n");
  return failures != 0 ? 1 : 0;
}
