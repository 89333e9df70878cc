/* A host's first steps: create a workspace and an argument list, move a
 * matrix and a text through the engine, read the version, and see how a
 * failure is reported. */
#include <stdio.h>

#include "vantrel_ge.h"

/* Prints and empties the error text the library collected in mode 0. */
static void print_errors(void) {
  char text[2048];
  int size = 0;
  ge_ErrorSize(&size);
  if (size == 0) return;
  ge_ErrorGet(text);
  printf("reported: %s\n", text);
}

int main(void) {
  char version[16];
  char home[1024];
  int processors = 0;

  /* Collect reports as text instead of showing message boxes. */
  ge_ErrorMode(0);

  /* The first workspace creation starts the engine. */
  if (ge_CreateWorkspace(1, "Workspace#1") != 0 || ge_CreateArgList(1) != 0) {
    print_errors();
    return 1;
  }

  /* A matrix through the engine: put as global x, sized and read back. */
  {
    const double x[6] = {1, 2, 3, 4, 5, 6};
    double back[6];
    int rows = 0, cols = 0;
    if (ge_MatPut("x", 2, 3, x) != 0 || ge_MatSize("x", &rows, &cols) != 0 ||
        ge_MatGet("x", back) != 0) {
      print_errors();
      return 1;
    }
    printf("x is %d x %d, x[2,1] = %g\n", rows, cols, back[(2 - 1) * cols + (1 - 1)]);
  }

  /* A text through the engine: its home path is set and read back. */
  if (ge_PathSet("examples") != 0) {
    print_errors();
    return 1;
  }
  ge_PathGet(home);

  ge_Version(version, (int)sizeof version - 1);
  ge_ProcessorInfo(&processors);
  printf("Vantrel GE5 %s\n", version);
  printf("engine home: %s\n", home);
  printf("processors: %d\n", processors);

  /* Workspace 2 was never created: the call fails and says why. */
  if (ge_SetWorkspace(2) != 0) print_errors();

  ge_ClearArgList(1);
  ge_ClearWorkspace(1);
  ge_Shutdown();
  return 0;
}
