// Exported functions: the calling thread's error number and error texts.
#include "errors.h"
#include "gauss_api.h"

extern "C" {

int GAUSS_GetError(void) { return mtengrt::ThreadError(); }

void GAUSS_SetError(int number) { mtengrt::SetThreadError(number); }

char *GAUSS_ErrorText(char *buffer, int number) {
  if (buffer == nullptr) return nullptr;
  mtengrt::WriteErrorText(number, buffer, GAUSS_ERROR_TEXT_SIZE);
  return buffer;
}

}  // extern "C"
