#include "error_output.h"

#include "locks.h"
#include "text_util.h"

namespace ge::output {

namespace {
// Guarded by g_errorOutputLock: the error-output hooks of all threads
// append, reports on any thread take over.
char g_errorOutput[kErrorOutputSize] = {};
pthread_mutex_t g_errorOutputLock = PTHREAD_MUTEX_INITIALIZER;
}  // namespace

void ClearErrorOutput() {
  core::NoCancelLock lock(g_errorOutputLock);
  g_errorOutput[0] = '\0';
}

void AppendErrorOutput(const char *text) {
  core::NoCancelLock lock(g_errorOutputLock);
  core::AppendBounded(g_errorOutput, sizeof g_errorOutput, text);
}

void TakeErrorOutputInto(char *report, size_t reportSize) {
  core::NoCancelLock lock(g_errorOutputLock);
  if (g_errorOutput[0] == '\0') return;
  core::AppendBounded(report, reportSize, "\n");
  core::AppendBounded(report, reportSize, g_errorOutput);
  g_errorOutput[0] = '\0';
}

}  // namespace ge::output
