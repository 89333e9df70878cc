// Pasting the clipboard's text into a global of the current workspace: a
// block of numbers becomes a matrix, any other text a string.
#include <string.h>

#include <string>
#include <vector>

#include "clipboard_common.h"
#include "core_state.h"
#include "data_access.h"
#include "display.h"
#include "engine_seam.h"
#include "errors.h"
#include "evaluation.h"
#include "matrix_text.h"
#include "paste_text.h"
#include "platform.h"
#include "registries.h"
#include "text_util.h"
#include "vantrel_ge.h"

namespace engine = ge::engine;
using ge::clipboard::Store;

namespace {

constexpr char kCaller[] = "ge_Paste";

// ge_Paste reads at most 16383 characters.
constexpr size_t kPasteBufferSize = 16384;

int ReadClipboard(double *result, char *buffer, double *size) {
  Store(result, 1.0);
  if (buffer == nullptr || size == nullptr) {
    Store(result, 0.0);
    return ge::data::ReportInvalidArgument(kCaller);
  }
  size_t room = static_cast<size_t>(ge::clipboard::DimensionFromDouble(*size));
  *size = 0.0;
  std::string text;
  if (!ge::platform::Current().GetClipboardText(ge::clipboard::kOwnerWindowTitle, &text)) {
    Store(result, 0.0);
    return ge_ReportError(0, kCaller, "No text data on clipboard");
  }
  *size = static_cast<double>(text.size());
  if (text.size() + 1 > room) {
    Store(result, 0.0);
    return ge_ReportError(0, kCaller, "Buffer length too small for clipboard data");
  }
  if (text.empty()) {
    Store(result, 0.0);
    buffer[0] = '\0';
    return ge_ReportError(0, kCaller, "Clipboard empty");
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

// The target must be a name the engine takes as a global: it is written
// into engine code.
int CheckTargetName(const char *name) {
  if (name != nullptr && strlen(name) > ge::core::kMaxEngineNameLength) {
    return ge_ReportError(0, kCaller, "Target name longer than 255 characters");
  }
  if (!ge::core::IsEngineName(name)) return ge_ReportError(0, kCaller, "Invalid target name");
  return 0;
}

// The brace list holds every number in reading order; reshaped into one
// row a line, it gives the block back with its rows and columns.
std::string NumbersStatement(const char *text, const char *name) {
  std::string statement = "_zz =  {";
  statement += text;
  statement += "}; ";
  statement += name;
  statement += " = reshape(_zz,_zzc,cols(_zz)/_zzc); _zz = 0;";
  return statement;
}

int StoreString(GAUSS_Workspace *workspace, const char *name, const char *text) {
  GAUSS_String_t *string = engine::GAUSS_String(text);
  if (string == nullptr || engine::GAUSS_MoveStringToGlobal(workspace, string, name) != 0) {
    return ge_ReportEngineError("ge_StrPut");
  }
  return 0;
}

// Switches the engine output back on as ge_Output("on") does, but without
// its workspace check: the check empties the error text and LastStatus,
// which must still describe a paste that failed.
void SwitchOutputBackOn(int workspace) { ge::output::SwitchEngineOutput(workspace, "on"); }

int RunNumbersStatement(std::string &statement, int workspace) {
  if (ge_CheckProgramText(statement.data()) != 0) return 1;
  return ge_EvalString(statement.c_str(), 0, workspace);
}

int Paste(const char *name) {
  if (CheckTargetName(name) != 0) return 1;
  std::vector<char> buffer(kPasteBufferSize);
  double slot = 0.0;  // read by nobody: the status says it all
  double size = static_cast<double>(kPasteBufferSize);
  if (ReadClipboard(&slot, buffer.data(), &size) != 0) return 1;
  const char *text = buffer.data();
  const size_t length = strlen(text);
  const size_t lines = ge::clipboard::CountLines(text, length);

  const int id = ge::core::g_core.currentWorkspace;
  if (ge_CheckWorkspaceID(id) != 0) return 1;
  bool numbers = false;
  if (!ge::clipboard::HasLetter(text, length)) {
    switch (ge::clipboard::ClassifyLetterless(text, length)) {
      case ge::clipboard::PastedForm::kNumbers:
        numbers = true;
        break;
      case ge::clipboard::PastedForm::kUnevenNumbers:
        // Reshaped, such a block would come back with its values shifted.
        return ge_ReportError(0, kCaller, "Lines hold different counts of numbers");
      case ge::clipboard::PastedForm::kText:
        break;
    }
  }
  std::string statement = numbers ? NumbersStatement(text, name) : std::string();

  GAUSS_Workspace *workspace = ge::core::Workspace(id).handle;
  if (engine::GAUSS_PutDouble(workspace, static_cast<double>(lines), "_zzc") != 0) {
    return ge_ReportEngineError("ge_PutDouble");
  }
  if (ge_Output("off") != 0) return 1;
  // The statement is always program text, and the workspace was checked:
  // it runs without a second check, which would empty the error text of a
  // failure reported while the output was switched.
  int status = numbers ? RunNumbersStatement(statement, id) : StoreString(workspace, name, text);
  SwitchOutputBackOn(id);  // whatever happened; a failure here reports itself
  return status;
}

}  // namespace

GE_API(int) paste_from_clipboard(double *result, char *buffer, double *size) {
  int status = ge::clipboard::Guarded(kCaller, [&] { return ReadClipboard(result, buffer, size); });
  if (status != 0) Store(result, 0.0);  // also when the text could not be held
  return status;
}

GE_API(int) ge_Paste(const char *name) {
  return ge::clipboard::Guarded(kCaller, [&] { return Paste(name); });
}
GE_API(int) gepaste(const char *name) { return ge_Paste(name); }
