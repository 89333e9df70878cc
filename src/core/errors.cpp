// The two reporters and the exported operations on the error text.
#include "errors.h"

#include <stdio.h>
#include <string.h>

#include "core_state.h"
#include "engine_seam.h"
#include "error_output.h"
#include "locks.h"
#include "platform.h"
#include "text_util.h"
#include "vantrel_ge.h"

using ge::core::g_core;
using ge::core::kErrorTextSize;

namespace {

constexpr char kCaption[] = "Vantrel_GE5";
constexpr size_t kReportSize = 2048;

// Serializes every access to the error text, so that reports made by
// several threads at once are appended whole, one after the other.
pthread_mutex_t g_errorTextLock = PTHREAD_MUTEX_INITIALIZER;

// Adds what the engine wrote to its error stream, then shows the report or
// appends it to the error text, depending on the error mode.
int Deliver(char *report) {
  ge::output::TakeErrorOutputInto(report, kReportSize);
  if (g_core.errorMode.load() == 1) {
    ge::core::ShowMessageBox(report);
  } else {
    ge::core::NoCancelLock lock(g_errorTextLock);
    ge::core::AppendBounded(g_core.errorText, kErrorTextSize, report);
  }
  return 1;
}

const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

}  // namespace

int ge_ReportEngineError(const char *caller) {
  g_core.lastStatus = 1;
  int number = ge::engine::GAUSS_GetError();
  char engineText[GAUSS_ERROR_TEXT_SIZE] = {};
  ge::engine::GAUSS_ErrorText(engineText, number);
  engineText[sizeof engineText - 1] = '\0';  // whatever the engine wrote

  char report[kReportSize];
  snprintf(report, sizeof report, "Error %d called by %s:  \nError text:  %s ", number,
           OrEmpty(caller), engineText);
  return Deliver(report);
}

int ge_ReportError(int errorNumber, const char *caller, const char *text) {
  g_core.lastStatus = 1;
  char report[kReportSize];
  if (errorNumber == 0) {
    snprintf(report, sizeof report, "Error:  called by %s. \nError text:  %s ", OrEmpty(caller),
             OrEmpty(text));
  } else {
    char description[256];
    ge::core::DescribeErrorNumber(errorNumber, description, sizeof description);
    snprintf(report, sizeof report, "Error %d called by %s.  \nError text:  %s ", errorNumber,
             OrEmpty(caller), description);
  }
  return Deliver(report);
}

namespace ge::core {

void StartCheckedOperation() {
  g_core.lastStatus = 0;
  NoCancelLock lock(g_errorTextLock);
  g_core.errorText[0] = '\0';
}

void ShowMessageBox(const char *text) { platform::Current().ShowMessage(kCaption, text); }

int ReportBufferTooSmall(const char *caller, long long needed, long long given, const char *unit) {
  char text[96];
  snprintf(text, sizeof text, "Buffer too small: %lld %s needed, %lld given", needed, unit, given);
  return ge_ReportError(0, caller, text);
}

}  // namespace ge::core

GE_API(int) ge_ErrorClear(void) {
  ge::core::NoCancelLock lock(g_errorTextLock);
  g_core.errorText[0] = '\0';
  return 0;
}

GE_API(int) ge_ErrorMode(int mode) {
  g_core.errorMode = mode;
  return 0;
}

GE_API(int) ge_ErrorGet(char *buffer) {
  ge::core::NoCancelLock lock(g_errorTextLock);
  if (buffer != nullptr) memcpy(buffer, g_core.errorText, strlen(g_core.errorText) + 1);
  g_core.errorText[0] = '\0';
  return 0;
}

GE_API(int) ge_ErrorGetSized(char *buffer, int bufferSize, int *neededSize) {
  if (buffer == nullptr || bufferSize < 0) bufferSize = 0;
  int needed;
  {
    ge::core::NoCancelLock lock(g_errorTextLock);
    needed = static_cast<int>(strlen(g_core.errorText)) + 1;
    if (bufferSize >= 1) buffer[0] = '\0';
    // An empty text is delivered whatever the memory, as captured output is.
    if (needed == 1 || needed <= bufferSize) {
      if (needed > 1) memcpy(buffer, g_core.errorText, static_cast<size_t>(needed));
      g_core.errorText[0] = '\0';
      if (neededSize != nullptr) *neededSize = needed;
      return 0;
    }
  }
  // The text stays for a retry. In append mode the report joins it, so the
  // size handed back is taken after the report.
  ge::core::ReportBufferTooSmall("ge_ErrorGetSized", needed, bufferSize, "bytes");
  if (neededSize != nullptr) {
    ge::core::NoCancelLock lock(g_errorTextLock);
    *neededSize = static_cast<int>(strlen(g_core.errorText)) + 1;
  }
  return 1;
}

GE_API(int) ge_ErrorSize(int *size) {
  ge::core::NoCancelLock lock(g_errorTextLock);
  if (size != nullptr) *size = static_cast<int>(strlen(g_core.errorText));
  return 0;
}
