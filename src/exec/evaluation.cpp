#include "evaluation.h"

#include <ctype.h>
#include <pthread.h>
#include <string.h>

#include "engine_seam.h"
#include "errors.h"
#include "registries.h"
#include "run_stop.h"

namespace engine = ge::engine;

namespace {

struct EvalCallers {
  const char *obtain;
  const char *execute;
};

// Executes a program the engine gave (or reports that it gave none) and
// releases it. A program whose execution failed is released as well, and so
// is the program of a thread cancelled while it runs, so that neither piles
// up in the engine.
int ExecuteAndFree(GAUSS_Program *program, const EvalCallers &callers) {
  if (program == nullptr) return ge_ReportEngineError(callers.obtain);
  int status;
  pthread_cleanup_push(ge::exec::ReleaseProgram, program);
  if (engine::GAUSS_Execute(program) == 0) {
    status = 0;
  } else {
    // A run stopped by a close is not reported: its thread ends as cancelled.
    status = ge::exec::RunWasStopped() ? 1 : ge_ReportEngineError(callers.execute);
  }
  pthread_cleanup_pop(1);
  return status;
}

GAUSS_Workspace *Handle(int workspace) { return ge::core::Workspace(workspace).handle; }

bool StartsWithRun(const char *text) {
  return tolower(static_cast<unsigned char>(text[0])) == 'r' &&
         tolower(static_cast<unsigned char>(text[1])) == 'u' &&
         tolower(static_cast<unsigned char>(text[2])) == 'n' && text[3] == ' ';
}

bool MentionsCompiledFile(const char *text) {
  for (const char *p = text; *p != '\0'; ++p) {
    if (p[0] == '.' && tolower(static_cast<unsigned char>(p[1])) == 'g' &&
        tolower(static_cast<unsigned char>(p[2])) == 'c' &&
        tolower(static_cast<unsigned char>(p[3])) == 'g') {
      return true;
    }
  }
  return false;
}

// On POSIX systems an absolute path begins with "/". A text that does, and
// holds no statement separator and no line feed, cannot be a valid program,
// so it names a source file, as a drive-letter path does on Windows.
bool IsPosixSourcePath(const char *text) {
#ifdef _WIN32
  (void)text;
  return false;
#else
  return text[0] == '/' && strchr(text, ';') == nullptr && strchr(text, '\n') == nullptr;
#endif
}

}  // namespace

namespace ge::exec {
void ReleaseProgram(void *program) {
  engine::GAUSS_FreeProgram(static_cast<GAUSS_Program *>(program));
}
}  // namespace ge::exec

ProgramKind ge_ClassifyProgram(const char *text) {
  if (text == nullptr || StartsWithRun(text)) return ProgramKind::kText;
  if (MentionsCompiledFile(text)) return ProgramKind::kCompiledFile;
  const char *drive = strstr(text, ":\\");
  if (drive == text + 1 || IsPosixSourcePath(text)) return ProgramKind::kSourceFile;
  return ProgramKind::kText;
}

int ge_CheckProgramText(char *text) {
  size_t length = text != nullptr ? strlen(text) : 0;
  if (length == 0) {
    engine::GAUSS_SetError(ge::core::kEngineErrorEmptyProgram);
    return ge_ReportError(0, "ge_Exec", "Empty string");
  }
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\r') continue;
    text[i] = ' ';
    if (i + 1 < length) text[++i] = ' ';
  }
  return 0;
}

int ge_EvalProgram(char *text, int threadSafe, int workspace) {
  if (ge_CheckWorkspaceID(workspace) != 0) return 1;
  switch (ge_ClassifyProgram(text)) {
    case ProgramKind::kSourceFile:
      return ge_EvalFile(text, threadSafe, workspace);
    case ProgramKind::kCompiledFile:
      return ge_EvalCompiledFile(text, threadSafe, workspace);
    case ProgramKind::kText:
      break;
  }
  if (ge_CheckProgramText(text) != 0) return 1;
  return ge_EvalString(text, threadSafe, workspace);
}

int ge_EvalString(const char *text, int threadSafe, int workspace) {
  return ExecuteAndFree(
      engine::GAUSS_CompileString(Handle(workspace), text, threadSafe, threadSafe),
      {"ge_Exec: EvalStr: Compile", "ge_Exec: EvalStr: Execute"});
}

int ge_EvalFile(const char *path, int threadSafe, int workspace) {
  return ExecuteAndFree(engine::GAUSS_CompileFile(Handle(workspace), path, threadSafe, threadSafe),
                        {"ge_Exec: EvalFile: Compile", "ge_Exec: EvalFile: Execute"});
}

int ge_EvalCompiledFile(const char *path, int, int workspace) {
  return ExecuteAndFree(engine::GAUSS_LoadCompiledFile(Handle(workspace), path),
                        {"ge_Exec: EvalFile: Load Compiled File", "ge_Exec: EvalFile: Execute"});
}
