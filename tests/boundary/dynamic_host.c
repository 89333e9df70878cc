/* A host that loads the library at run time and binds its operations by their
 * plain names, as a spreadsheet macro host declares them.
 *
 *   dynamic_host LIBRARY
 *     runs a whole workflow: workspace, matrix in and out, strings, code that
 *     prints, a procedure call and its results, a threaded batch, a failure
 *     and its error text; then checks that the engine in use is the file
 *     beside the library, and that unloading without shutting down returns.
 *   dynamic_host LIBRARY --without-engine TEXT
 *     for a library with no usable engine beside it: loading succeeds, the
 *     first engine call reports the engine file and TEXT, and operations
 *     that need the engine fail with their usual reports. */
#if !defined(_WIN32)
#define _GNU_SOURCE /* dlinfo */
#endif
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#if defined(_WIN64)
#define HOSTCALL
#else
#define HOSTCALL __stdcall
#endif
#define ENGINE_FILE "mtengrt.dll"
typedef HMODULE Library;
static Library Open(const char *path) { return LoadLibraryA(path); }
static void *Bind(Library library, const char *name) {
  return (void *)GetProcAddress(library, name);
}
static void Close(Library library) { FreeLibrary(library); }
/* The full file name of a loaded library; "" if unknown. */
static void FileOf(Library library, char *name, size_t size) {
  DWORD length = library != NULL ? GetModuleFileNameA(library, name, (DWORD)size) : 0;
  if (length == 0 || length >= size) name[0] = '\0';
}
static Library LoadedEngine(void) { return GetModuleHandleA(ENGINE_FILE); }
static int SameFile(const char *a, const char *b) { return _stricmp(a, b) == 0; }
#else
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#define HOSTCALL
#define ENGINE_FILE "libmtengrt.so"
typedef void *Library;
static Library Open(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *Bind(Library library, const char *name) { return dlsym(library, name); }
static void Close(Library library) { dlclose(library); }
static void FileOf(Library library, char *name, size_t size) {
  struct link_map *map = NULL;
  char resolved[4096];
  name[0] = '\0';
  if (library == NULL || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == NULL) return;
  if (realpath(map->l_name, resolved) != NULL && strlen(resolved) < size) strcpy(name, resolved);
}
/* The engine the process has loaded, found by its library name; the
 * reference this adds is not given back (the host ends soon after). */
static Library LoadedEngine(void) { return dlopen(ENGINE_FILE, RTLD_NOW | RTLD_NOLOAD); }
static int SameFile(const char *a, const char *b) { return strcmp(a, b) == 0; }
#endif

/* Replaces the file name at the end of path by `file`. */
static void ReplaceFileName(char *path, size_t size, const char *file) {
  char *slash = strrchr(path, '/');
  char *backslash = strrchr(path, '\\');
  char *end = slash > backslash ? slash : backslash;
  end = end != NULL ? end + 1 : path;
  snprintf(end, size - (size_t)(end - path), "%s", file);
}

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
typedef int(HOSTCALL *PathFn)(char *);

static int failures = 0;
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* The operations this host uses, bound by name. */
#define OPERATIONS(X)                      \
  X(IntFn, ge_ErrorMode)                   \
  X(VoidFn, ge_Initialize)                 \
  X(CreateWorkspaceFn, ge_CreateWorkspace) \
  X(IntFn, ge_CreateArgList)               \
  X(MatPutFn, ge_MatPut)                   \
  X(MatSizeFn, ge_MatSize)                 \
  X(MatGetFn, ge_MatGet)                   \
  X(MatPutArgFn, ge_MatPutArg)             \
  X(StrPutFn, ge_StrPut)                   \
  X(StrSizeFn, ge_StrSize)                 \
  X(StrGetFn, ge_StrGet)                   \
  X(ErrorSizeFn, ge_ErrorSize)             \
  X(ErrorGetFn, ge_ErrorGet)               \
  X(VersionFn, ge_Version)                 \
  X(MissTypeFn, ge_MissType)               \
  X(ArgInfoFn, ge_ArgInfo)                 \
  X(IntFn, ge_SetWorkspace)                \
  X(IntFn, ge_ClearWorkspace)              \
  X(VoidFn, ge_Shutdown)                   \
  X(ExecFn, ge_Exec)                       \
  X(ThreadSetFn, ge_ThreadSet)             \
  X(MatGetArgFn, ge_MatGetArg)             \
  X(OutputGetFn, ge_OutputBufferGet)       \
  X(PathFn, ge_PathGet)

#define DECLARE(type, name) static type name;
OPERATIONS(DECLARE)
#undef DECLARE

static void BindAll(Library library) {
#define BIND(type, name)             \
  name = (type)Bind(library, #name); \
  CHECK(name != NULL);
  OPERATIONS(BIND)
#undef BIND
#if defined(_WIN32) && !defined(_WIN64)
  /* Only the plain names: no decorated spelling is exported. */
  CHECK(Bind(library, "_ge_MatPut@16") == NULL);
  CHECK(Bind(library, "ge_MatPut@16") == NULL);
#endif
}

/* Takes the error text. */
static const char *TakeErrorText(void) {
  static char text[2048];
  int size = -1;
  CHECK(ge_ErrorSize(&size) == 0 && size >= 0 && size < (int)sizeof text);
  text[0] = '\0';
  if (size >= 0 && size < (int)sizeof text) ge_ErrorGet(text);
  return text;
}

/* How often `part` occurs in `text`. */
static int Occurrences(const char *text, const char *part) {
  int count = 0;
  for (const char *at = strstr(text, part); at != NULL; at = strstr(at + 1, part)) ++count;
  return count;
}

static void Workflow(Library library) {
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
  CHECK(ge_ArgInfo(1, 1, &type, &rows, &cols, &bytes, &attr) == 1); /* results are empty */

  /* Code that uses the matrix and prints. */
  char output[256];
  int needed = 0;
  char code[] = "print sumc(x');";
  CHECK(ge_Exec(code, 0, 0, 1) == 0);
  CHECK(ge_OutputBufferGet(output, (int)sizeof output, &needed) == 0);
  CHECK(strcmp(output, "      6.00000000\r\n    208.00000000\r\n") == 0);

  /* Engine code finds the bridge it runs in by its name alone, wherever the
   * bridge came from, and calls one of its exports (ge_MissVal has the
   * foreign-call form: one pointer to a double). */
  char foreign[] = "dlibrary vantrel_ge; r = 0; dllcall ge_MissVal(r);";
  double r = 0;
  int isMissing = 0;
  CHECK(ge_Exec(foreign, 0, 0, 1) == 0);
  CHECK(ge_MatGet("r", &r) == 0 && ge_MissType(r, &isMissing) == 0 && isMissing == 1);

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
  CHECK(ge_MissType(0.5, &missing) == 0 && missing == 0); /* a double passed by value */

  /* A failure and its error text. */
  char report[2048];
  CHECK(ge_SetWorkspace(9) == 1);
  CHECK(ge_ErrorSize(&size) == 0 && size > 0 && size < (int)sizeof report);
  CHECK(ge_ErrorGet(report) == 0);
  CHECK(strstr(report, "WS not yet created") != NULL);

  CHECK(ge_ClearWorkspace(1) == 0);
  CHECK(ge_Shutdown() == 0);

  /* The engine in use is the file beside the library, whatever the search
   * path, the current directory or the program's folder hold. */
  char expected[4096], engine[4096];
  FileOf(library, expected, sizeof expected);
  ReplaceFileName(expected, sizeof expected, ENGINE_FILE);
  FileOf(LoadedEngine(), engine, sizeof engine);
  if (!SameFile(engine, expected)) {
    fprintf(stderr, "engine in use: \"%s\", expected \"%s\"\n", engine, expected);
    ++failures;
  }
}

/* A library with no usable engine beside it: the first engine call reports
 * it, every operation that needs the engine fails with its usual report,
 * the others work. */
static void WithoutEngine(Library library, const char *reported) {
  char engine[4096];
  FileOf(library, engine, sizeof engine);
  ReplaceFileName(engine, sizeof engine, ENGINE_FILE);

  ge_ErrorMode(0);
  char version[8];
  CHECK(ge_Version(version, 7) == 0 && strcmp(version, "5.1.5") == 0);

  /* The first engine call, once. */
  CHECK(ge_Initialize() == 1);
  const char *text = TakeErrorText();
  CHECK(Occurrences(text, "called by ge_LoadEngine.") == 1);
  CHECK(strstr(text, engine) != NULL);
  CHECK(strstr(text, reported) != NULL);
  CHECK(strstr(text, "called by ge_Initialize") != NULL);
  printf("dynamic_host: the first engine call reported \"%s\"\n", text);

  /* Later calls fail the engine's way, without a second load report. */
  CHECK(ge_CreateArgList(1) == 1);
  text = TakeErrorText();
  CHECK(strstr(text, "called by ge_CreateArgList") != NULL);
  CHECK(strstr(text, "missing or incomplete") != NULL);
  CHECK(strstr(text, "ge_LoadEngine") == NULL);
  char code[] = "print 1;";
  CHECK(ge_Exec(code, 0, 0, 1) == 1);
  CHECK(strstr(TakeErrorText(), "missing or incomplete") != NULL);
  char home[1024] = "stale";
  CHECK(ge_PathGet(home) == 0 && strcmp(home, "") == 0);
  CHECK(ge_Shutdown() == 0);
}

/* A host that unloads the library without shutting the engine down, after
 * a product large enough to run on the engine's kernel threads, gets the
 * unload back (on Windows the engine is then shut down under the loader
 * lock, where no thread can end); loaded again, the library runs the same
 * code, and the process ends with it loaded and the engine running. */
static void UnloadWithoutShutdown(const char *path) {
  for (int round = 0; round < 2; ++round) {
    Library library = Open(path);
    CHECK(library != NULL);
    if (library == NULL) return;
    BindAll(library);
    if (failures != 0) return;
    char product[] = "x = ones(400, 400) * ones(400, 400); s = x[400, 400];";
    double s = 0;
    CHECK(ge_CreateWorkspace(1, "Workspace#1") == 0);
    CHECK(ge_Exec(product, 0, 0, 1) == 0);
    CHECK(ge_MatGet("s", &s) == 0 && s == 400);
    if (round == 0) Close(library);
  }
}

int main(int argc, char **argv) {
  const int withoutEngine = argc == 4 && strcmp(argv[2], "--without-engine") == 0;
  if (argc != 2 && !withoutEngine) {
    fprintf(stderr, "usage: dynamic_host LIBRARY [--without-engine TEXT]\n");
    return 2;
  }
  /* Loading and unloading the library load no engine: that waits for the
   * first engine call, and stopping the engine at unload needs none. */
  Library library = Open(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  CHECK(LoadedEngine() == NULL);
  Close(library);
  CHECK(LoadedEngine() == NULL);

  library = Open(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s again\n", argv[1]);
    return 1;
  }
  BindAll(library);
  if (failures != 0) return 1;
  if (withoutEngine) {
    WithoutEngine(library, argv[3]);
    Close(library);
  } else {
    Workflow(library);
    Close(library);
    UnloadWithoutShutdown(argv[1]);
  }
  if (failures == 0) printf("dynamic_host: all checks passed\n");
  return failures != 0 ? 1 : 0;
}
