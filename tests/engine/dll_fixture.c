/* A foreign library for the dllcall tests: functions in the engine's
 * foreign-call form (every argument a pointer, an int result). */
#include <string.h>

#if defined(_WIN32)
#define FIXTURE_EXPORT __declspec(dllexport)
#if !defined(_WIN64)
#define FIXTURE_CALL __stdcall
#endif
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif
#ifndef FIXTURE_CALL
#define FIXTURE_CALL
#endif

/* result = a + b, element by element over n elements; gives 7. */
FIXTURE_EXPORT int FIXTURE_CALL add_into(double *result, double *a, double *b, double *n) {
  for (int i = 0; i < (int)*n; ++i) result[i] = a[i] + b[i];
  return 7;
}

/* Writes "hello" into buffer when *size leaves room for it. */
FIXTURE_EXPORT int FIXTURE_CALL fill_text(double *result, char *buffer, double *size) {
  if (*size < 6) {
    *result = 0;
    return 1;
  }
  strcpy(buffer, "hello");
  *result = 1;
  return 0;
}

/* Sums the first double of each of ten arguments. */
FIXTURE_EXPORT int FIXTURE_CALL sum_ten(double *a, double *b, double *c, double *d, double *e,
                                        double *f, double *g, double *h, double *i, double *j) {
  return (int)(*a + *b + *c + *d + *e + *f + *g + *h + *i + *j);
}
