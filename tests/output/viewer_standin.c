/* Stands in for the text viewer in tests. It writes the one argument it was
 * given, a line feed, and the bytes of the file that argument names (if it
 * can be read) to the file VANTREL_VIEWER_LOG names, then exits with the
 * status VANTREL_VIEWER_EXIT gives (0 when unset). */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  const char *log = getenv("VANTREL_VIEWER_LOG");
  const char *status = getenv("VANTREL_VIEWER_EXIT");
  if (argc != 2 || log == NULL) return 100;
  FILE *out = fopen(log, "wb");
  if (out == NULL) return 101;
  fprintf(out, "%s\n", argv[1]);
  FILE *in = fopen(argv[1], "rb");
  if (in != NULL) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, got, out);
    fclose(in);
  }
  fclose(out);
  return status != NULL ? atoi(status) : 0;
}
