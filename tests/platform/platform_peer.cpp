// A second process for the platform tests: one request, answered by its
// exit status (0 yes or done, 1 no or failed).
//   platform_peer find-atom NAME | add-atom NAME | delete-atom NAME
//   platform_peer set-clipboard TEXT | expect-clipboard TEXT | exit N
//   platform_peer signal set|get|clear   (through the bridge; get: 0 on, 1 off)
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform.h"
#include "vantrel_ge.h"

namespace {

int Signal(const std::string &request) {
  double result = 0;
  if (request == "set") return ge_SignalSet(&result) == 0 && result != 0 ? 0 : 1;
  if (request == "get") return ge_SignalGet(&result) == 0 && result == 1.0 ? 0 : 1;
  if (request == "clear") return ge_SignalClear(&result) == 0 && result == 1.0 ? 0 : 1;
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  ge::platform::Platform &platform = ge::platform::Native();
  std::string request = argv[1];
  const char *argument = argv[2];
  if (request == "find-atom") return platform.FindGlobalAtom(argument) != 0 ? 0 : 1;
  if (request == "add-atom") return platform.AddGlobalAtom(argument) != 0 ? 0 : 1;
  if (request == "delete-atom") {
    unsigned number = platform.FindGlobalAtom(argument);
    return number != 0 && platform.DeleteGlobalAtom(number) ? 0 : 1;
  }
  if (request == "set-clipboard") return platform.SetClipboardText(argument, "GAUSS") ? 0 : 1;
  if (request == "expect-clipboard") {
    std::string text;
    return platform.GetClipboardText("GAUSS", &text) && text == argument ? 0 : 1;
  }
  if (request == "signal") return Signal(argument);
  if (request == "exit") return atoi(argument);
  return 2;
}
