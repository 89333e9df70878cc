/* A C host linked against an installed copy of the library: runs a small
 * workflow, then checks that the bridge and the engine in use are the files
 * of the installed copy, not those of the build tree.
 *
 *   installed_host LIBDIR     LIBDIR: the folder the libraries were installed to */
#define _GNU_SOURCE /* dlinfo */
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vantrel_ge.h"

static int failures = 0;
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* The folder of the loaded library `name` (its file name), or "". The
 * reference RTLD_NOLOAD adds is kept: the host ends soon after. */
static void FolderOfLoaded(const char *name, char *folder) {
  struct link_map *map = NULL;
  void *library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  folder[0] = '\0';
  if (library == NULL || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return;
  if (realpath(map->l_name, folder) == NULL) folder[0] = '\0';
  char *slash = strrchr(folder, '/');
  if (slash != NULL) *slash = '\0';
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: installed_host LIBDIR\n");
    return 2;
  }
  ge_ErrorMode(0);
  CHECK(ge_CreateWorkspace(1, "Workspace#1") == 0);
  const double x[3] = {1, 2, 3.5};
  CHECK(ge_MatPut("x", 1, 3, x) == 0);
  char code[] = "print sumc(x');";
  CHECK(ge_Exec(code, 0, 0, 1) == 0);
  char output[256] = "";
  int needed = 0;
  CHECK(ge_OutputBufferGet(output, (int)sizeof output, &needed) == 0);
  CHECK(strcmp(output, "      6.50000000\r\n") == 0);
  CHECK(ge_ClearWorkspace(1) == 0);

  char expected[PATH_MAX], bridge[PATH_MAX], engine[PATH_MAX];
  if (realpath(argv[1], expected) == NULL) expected[0] = '\0';
  FolderOfLoaded("libvantrel_ge.so", bridge);
  FolderOfLoaded("libmtengrt.so", engine);
  if (expected[0] == '\0' || strcmp(bridge, expected) != 0 || strcmp(engine, expected) != 0) {
    fprintf(stderr, "bridge from \"%s\", engine from \"%s\", expected both from \"%s\"\n", bridge,
            engine, expected);
    ++failures;
  }
  if (failures == 0) printf("installed_host: all checks passed\n");
  return failures != 0 ? 1 : 0;
}
