// Exported functions: the calling thread's error number and error texts.
#include <cstring>

#include "errors.h"
#include "gauss_api.h"

extern "C" {

int GAUSS_GetError(void) { return mtengrt::ThreadError(); }

void GAUSS_SetError(int number) { mtengrt::SetThreadError(number); }

char *GAUSS_ErrorText(char *buffer, int number) {
  if (buffer == nullptr) return nullptr;
  // The last error of this thread has the interpreter's detailed text (what
  // and where); any other number gets the table's text.
  const char *detail = mtengrt::ThreadErrorDetail(number);
  if (detail != nullptr) {
    std::strncpy(buffer, detail, GAUSS_ERROR_TEXT_SIZE - 1);
    buffer[GAUSS_ERROR_TEXT_SIZE - 1] = '\0';
    return buffer;
  }
  mtengrt::WriteErrorText(number, buffer, GAUSS_ERROR_TEXT_SIZE);
  return buffer;
}

}  // extern "C"
