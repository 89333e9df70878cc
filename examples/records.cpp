// A host that keeps its data in records, as spreadsheet macros do: a matrix
// goes in by record, code runs, the result and the printed text come back in
// blocks the library hangs into the records, which the host then frees.
#include <stdio.h>

#include "vantrel_ge.h"

int main() {
  char x[] = "x", y[] = "y", code[] = "y = x' * x; print y;";
  ErrorMode(0);  // reports go to the error text, not to message boxes
  if (Vantrel::WorkspaceCreate() != 0) return 1;

  double values[] = {1, 2, 3, 4, 5, 6};
  Mat2DStruct in = {};
  in.rows = 3;
  in.cols = 2;
  in.data = values;
  Mat2DStruct out = {};
  StringStruct printed = {};
  int failed =
      Vantrel::MatPut(in, x) || ExecCode(code) || Vantrel::MatGet(&out, y) || OutputGet(&printed);
  if (failed) {
    StringStruct error = {};
    ErrorGet(&error);
    fprintf(stderr, "%s\n", error.text);
    RecordFree(error.text);
    return 1;
  }
  printf("%s", printed.text);
  printf("%s: %d x %d, first %g, last %g\n", out.name, out.rows, out.cols, out.data[0],
         out.data[out.rows * out.cols - 1]);
  // The blocks are the host's: give them back.
  RecordFree(out.data);
  RecordFree(printed.text);
  Vantrel::WorkspaceClear();
  return 0;
}
