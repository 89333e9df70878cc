// A second process for the platform tests: one request, answered by its
// exit status (0 yes or done, 1 no or failed).
//   platform_peer find-atom NAME | add-atom NAME | delete-atom NAME
//   platform_peer set-clipboard TEXT | expect-clipboard TEXT | exit N
//   platform_peer signal set|get|clear   (through the bridge; get: 0 on, 1 off)
//   platform_peer clipboard "ACTION ..."  (through the bridge, on global x or s):
//     copy-matrix R C V... | paste-matrix R C V... (0 when x is that matrix)
//     copy-string TEXT | paste-string TEXT (0 when s is that text) | clear
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "core_state.h"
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

// Copies or pastes global x (a matrix) or s (a string) of a fresh
// workspace through the statically linked bridge.
int ClipboardAction(const std::string &request) {
  std::istringstream words(request);
  std::string action;
  words >> action;
  std::string text = request.size() > action.size() ? request.substr(action.size() + 1) : "";
  int rows = 0, cols = 0;
  std::vector<double> values;
  if (action == "copy-matrix" || action == "paste-matrix") {
    words >> rows >> cols;
    for (double value; words >> value;) values.push_back(value);
    if (values.size() != static_cast<size_t>(rows) * cols) return 2;
  }
  if (ge_CreateWorkspace(1, "Workspace#1") != 0) return 2;
  if (action == "copy-matrix") {
    return ge_MatPut("x", rows, cols, values.data()) == 0 && ge_Copy("x") == 0 ? 0 : 1;
  }
  if (action == "copy-string")
    return ge_StrPut("s", text.c_str()) == 0 && ge_Copy("s") == 0 ? 0 : 1;
  if (action == "clear") return ge_Clear();
  if (action == "paste-matrix") {
    int pastedRows = 0, pastedCols = 0;
    if (ge_Paste("x") != 0 || ge_MatSize("x", &pastedRows, &pastedCols) != 0) return 1;
    std::vector<double> pasted(values.size());
    if (pastedRows != rows || pastedCols != cols || ge_MatGet("x", pasted.data()) != 0) return 1;
    return pasted == values ? 0 : 1;
  }
  if (action == "paste-string") {
    int size = 0;
    if (ge_Paste("s") != 0 || ge_StrSize("s", &size) != 0) return 1;
    std::string pasted(static_cast<size_t>(size), '\0');
    if (ge_StrGet("s", pasted.data()) != 0) return 1;
    return pasted.c_str() == text ? 0 : 1;
  }
  return 2;
}

int Clipboard(const std::string &request) {
  ge::core::LoadStep();
  ge_ErrorMode(0);  // a message box would wait for a click
  int status = ClipboardAction(request);
  ge::core::UnloadStep();
  return status;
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
  if (request == "clipboard") return Clipboard(argument);
  if (request == "exit") return atoi(argument);
  return 2;
}
