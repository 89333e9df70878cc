/* Runs the Longley regression (longley.gss) on the NIST data (longley.txt)
   in the engine and prints the engine's output:
     longley_example <directory with longley.gss and longley.txt> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gauss_api.h"

enum { kObservations = 16, kRegressors = 6 };

/* Reads the 16 data rows that follow the line starting "data:". */
static int ReadData(const char *path, double *y, double *x) {
  FILE *file = fopen(path, "r");
  char line[512];
  int row = 0, inData = 0;
  if (file == NULL) return 0;
  while (row < kObservations && fgets(line, sizeof line, file) != NULL) {
    if (!inData) {
      inData = strncmp(line, "data:", 5) == 0;
      continue;
    }
    char *p = line;
    y[row] = strtod(p, &p);
    for (int c = 0; c < kRegressors; ++c) x[row * kRegressors + c] = strtod(p, &p);
    ++row;
  }
  fclose(file);
  return row == kObservations;
}

int main(int argc, char **argv) {
  const char *dir = argc > 1 ? argv[1] : ".";
  char path[1024];
  double y[kObservations], x[kObservations * kRegressors];
  char error[GAUSS_ERROR_TEXT_SIZE];
  snprintf(path, sizeof path, "%s/longley.txt", dir);
  if (!ReadData(path, y, x)) {
    fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  if (GAUSS_Initialize() != 0 || GAUSS_SetHome(dir) != 0) return 1;
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("longley");
  GAUSS_MoveMatrixToGlobal(ws, GAUSS_Matrix(kObservations, 1, y), "y");
  GAUSS_MoveMatrixToGlobal(ws, GAUSS_Matrix(kObservations, kRegressors, x), "x");
  GAUSS_Program *program = GAUSS_CompileFile(ws, "longley.gss", 0, 0);
  int status = program == NULL ? GAUSS_GetError() : GAUSS_Execute(program);
  if (status != 0) fprintf(stderr, "engine error %d: %s\n", status, GAUSS_ErrorText(error, status));
  GAUSS_FreeProgram(program);
  GAUSS_Shutdown();
  return status == 0 ? 0 : 1;
}
