/*
 * Turns an engine error number into its message as a string.
 */
#include "support/bridge_test.h"

#include "gauss_api.h"

namespace vt {

std::string EngineErrorText(int number) {
  char text[GAUSS_ERROR_TEXT_SIZE] = {};
  GAUSS_ErrorText(text, number);
  return text;
}

}  // namespace vt
