// Showing text in the plain-text viewer, steering the engine's own output
// file, and the sound and window helpers engine code calls.
#include "display.h"

#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine_seam.h"
#include "errors.h"
#include "evaluation.h"
#include "out_of_memory.h"
#include "output_buffers.h"
#include "platform.h"
#include "registries.h"
#include "text_util.h"
#include "vantrel_ge.h"

using ge::core::g_core;

namespace {

constexpr char kDisplayFileName[] = "vantrel.txt";
constexpr size_t kMaxDisplayPathLength = 255;
constexpr size_t kOutputFileNameSize = 260;   // 259 characters and the terminator
constexpr size_t kMaxHelperTextLength = 255;  // sound file names and window titles
constexpr char kDisplayViewer[] = "Notepad.exe";
constexpr char kOutputViewer[] = "notepad.exe";

// The engine statements of ge_Output.
constexpr char kTmpfileStatement[] = "tmpfile = envget(\"tmp\") $+ \"\\\\geout.txt\"; ";
constexpr char kInitializeStatement[] = "output file = ^tmpfile  reset;  output on;";

// The file name of the engine's output file of the latest initialization of
// any workspace; empty until the first.
std::mutex g_outputFileNameLock;
char g_outputFileName[kOutputFileNameSize] = {};

std::string OutputFileName() {
  std::lock_guard<std::mutex> lock(g_outputFileNameLock);
  return g_outputFileName;
}

// Copies the first `length` characters of text (cut to the buffer), with no
// allocation: the caller holds an engine record it must still free.
void SetOutputFileName(const char *text, size_t length) {
  std::lock_guard<std::mutex> lock(g_outputFileNameLock);
  if (length > sizeof g_outputFileName - 1) length = sizeof g_outputFileName - 1;
  memcpy(g_outputFileName, text, length);
  g_outputFileName[length] = '\0';
}

// The engine writes `\` as a directory separator on every system; the
// viewer is given the name in this system's own form.
std::string ForThisSystem(std::string name) {
  for (char &c : name) {
    if (c == '\\') c = ge::platform::kPathSeparator;
  }
  return name;
}

bool IsDirectory(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The display file: TEMP's folder and "vantrel.txt". Reports under caller
// and returns false when TEMP is unset, empty or no folder, or when the
// path would not fit its 255 characters.
bool DisplayFilePath(const char *caller, std::string *path) {
  char temp[4096];
  size_t length = ge::platform::Current().TempDirectory(temp, sizeof temp);
  if (length == 0 || !IsDirectory(temp)) {
    ge_ReportError(0, caller, "The environment variable TEMP could not be found");
    return false;
  }
  *path = std::string(temp, length) + ge::platform::kPathSeparator + kDisplayFileName;
  if (path->size() > kMaxDisplayPathLength) {
    ge_ReportError(0, caller, "The path of the display file is longer than 255 characters");
    return false;
  }
  return true;
}

bool WriteDisplayFile(const std::string &path, const char *data, size_t size) {
  return ge::platform::Current().WriteTextFile(path.c_str(), data, size);
}

// Sets up the engine output of a checked workspace: the engine string
// tmpfile names the output file, which OutputFileName then names too. Its
// steps report their failures and go on; none of them checks the workspace
// again, since a check empties the error text and a report would be lost.
void InitializeEngineOutput(int workspace) {
  ge_EvalString(kTmpfileStatement, 0, workspace);
  GAUSS_String_t *tmpfile =
      ge::engine::GAUSS_GetString(ge::core::Workspace(workspace).handle, "tmpfile");
  if (tmpfile == nullptr) {
    ge_ReportEngineError("ge_StrGet");
  } else if (tmpfile->size < 1 || static_cast<size_t>(tmpfile->size) > kOutputFileNameSize) {
    ge_ReportError(0, "ge_Output", "The engine's output file name is longer than 259 characters");
  } else {
    SetOutputFileName(tmpfile->text, strnlen(tmpfile->text, tmpfile->size - 1));
  }
  ge::engine::GAUSS_FreeString(tmpfile);
  ge::core::Workspace(workspace).outputInitialized = 1;
}

// A text of at most kMaxHelperTextLength characters, or false.
bool CopyHelperText(const char *text, char (&copy)[kMaxHelperTextLength + 1]) {
  if (text == nullptr || strnlen(text, kMaxHelperTextLength + 1) > kMaxHelperTextLength)
    return false;
  ge::core::CopyBounded(copy, sizeof copy, text);
  return true;
}

// A show command truncated toward zero; values no int holds become 0.
int ShowCommand(const double *command) {
  if (command == nullptr || !(fabs(*command) < 2147483648.0)) return 0;
  return static_cast<int>(*command);
}

}  // namespace

GE_API(int) ge_Display(void) {
  return ge::core::ReportingOutOfMemory("ge_Display", [&] {
    std::string path;
    if (!DisplayFilePath("ge_Display", &path)) return 1;
    ge::output::TextBuffer *output = ge::output::ThreadOutputBuffer();
    std::vector<char> text(1, '\0');
    if (output != nullptr && output->length > 0) {
      text.resize(static_cast<size_t>(output->length + output->lineFeeds) + 1);
      ge_ToCRLF(text.data(), output->text);
    }
    if (!WriteDisplayFile(path, text.data(), text.size() - 1)) {
      return ge_ReportError(0, "ge_Display", "Cannot create text file");
    }
    ge::platform::Current().Sleep(100);
    int result = ge::platform::Current().ShowTextFile(kDisplayViewer, path.c_str());
    if (output != nullptr) ge::output::Empty(*output);
    return result;
  });
}

GE_API(int) ge_BufferShow(const char *text) {
  return ge::core::ReportingOutOfMemory("ge_BufferShow", [&] {
    std::string path;
    if (!DisplayFilePath("ge_BufferShow", &path)) return 1;
    if (!WriteDisplayFile(path, text != nullptr ? text : "", text != nullptr ? strlen(text) : 0)) {
      return ge_ReportError(0, "ge_BufferShow", "Cannot create text file");
    }
    ge::platform::Current().Sleep(0);
    return ge::platform::Current().ShowTextFile(kDisplayViewer, path.c_str());
  });
}

namespace ge::output {

int SwitchEngineOutput(int workspace, const char *mode) {
  const std::string word = mode != nullptr ? mode : "";
  std::string statement;
  if (word == "initialize" || ge::core::Workspace(workspace).outputInitialized == 0) {
    InitializeEngineOutput(workspace);
    statement = kInitializeStatement;
  }
  if (word == "reset") statement += " output reset;";
  if (word == "on") statement += " output on;";
  if (word == "off") statement += " output off;";
  return ge_EvalString(statement.c_str(), 0, workspace);
}

}  // namespace ge::output

GE_API(int) ge_Output(const char *mode) {
  return ge::core::ReportingOutOfMemory("ge_Output", [&] {
    if (mode != nullptr && strcmp(mode, "show") == 0) {
      return ge::platform::Current().ShowTextFile(kOutputViewer,
                                                  ForThisSystem(OutputFileName()).c_str());
    }
    int workspace = g_core.currentWorkspace;
    if (ge_CheckWorkspaceID(workspace) != 0) return 1;
    return ge::output::SwitchEngineOutput(workspace, mode);
  });
}

GE_API(int) play_sound(double *, const char *file) {
  char copy[kMaxHelperTextLength + 1];
  if (CopyHelperText(file, copy)) ge::platform::Current().PlaySoundFile(copy);
  return 0;
}

GE_API(int) show_window(double *result, const char *title, const double *command) {
  char copy[kMaxHelperTextLength + 1];
  std::intptr_t window =
      CopyHelperText(title, copy) ? ge::platform::Current().FindTopLevelWindow(copy) : 0;
  // The handle as the signed 32-bit number a 32-bit host sees.
  if (result != nullptr) *result = static_cast<double>(static_cast<int32_t>(window));
  if (window != 0) ge::platform::Current().ShowTopLevelWindow(window, ShowCommand(command));
  return 0;
}
