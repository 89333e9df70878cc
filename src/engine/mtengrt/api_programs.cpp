// Exported functions: programs.
//
// Compiling, loading and running programs belong to the interpreter, which
// this engine build does not contain yet. Until then these functions check
// their handles and arguments like the real ones will, and then fail with
// kCompileNotAvailable (or, for a procedure call, kUndefinedProcedure: no
// program can define a procedure yet). Empty programs can already be made
// and freed, bound to their workspace.
#include "api_guard.h"
#include "api_support.h"
#include "errors.h"
#include "gauss_api.h"
#include "registry.h"

using mtengrt::Fail;
using mtengrt::Guard;
using mtengrt::WorkspaceOf;

extern "C" {

GAUSS_Program *GAUSS_CompileString(GAUSS_Workspace *workspace, const char *text, int /*threadSafe*/,
                                   int /*threadSafeAgain*/) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (text == nullptr) Fail(mtengrt::kNullArgument);
    Fail(mtengrt::kCompileNotAvailable);
  });
}

GAUSS_Program *GAUSS_CompileFile(GAUSS_Workspace *workspace, const char *path, int /*threadSafe*/,
                                 int /*threadSafeAgain*/) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (path == nullptr) Fail(mtengrt::kNullArgument);
    Fail(mtengrt::kCompileNotAvailable);
  });
}

GAUSS_Program *GAUSS_LoadCompiledFile(GAUSS_Workspace *workspace, const char *path) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (path == nullptr) Fail(mtengrt::kNullArgument);
    Fail(mtengrt::kCompileNotAvailable);
  });
}

GAUSS_Program *GAUSS_CreateProgram(GAUSS_Workspace *workspace, int threadSafe) {
  return Guard<GAUSS_Program *>(nullptr, [&] {
    return mtengrt::Registry::Instance().AddProgram(workspace, threadSafe != 0);
  });
}

int GAUSS_Execute(GAUSS_Program *program) {
  return mtengrt::GuardStatus([&] {
    mtengrt::ProgramOf(program);
    Fail(mtengrt::kCompileNotAvailable);
  });
}

GAUSS_ArgList_t *GAUSS_CallProc(GAUSS_Program *program, const char *name, GAUSS_ArgList_t *input) {
  return Guard<GAUSS_ArgList_t *>(nullptr, [&]() -> GAUSS_ArgList_t * {
    mtengrt::ProgramOf(program);
    if (name == nullptr) Fail(mtengrt::kNullArgument);
    mtengrt::ArgListOf(input);
    Fail(mtengrt::kUndefinedProcedure);
  });
}

void GAUSS_FreeProgram(GAUSS_Program *program) {
  mtengrt::Registry::Instance().RemoveProgram(program);
}

}  // extern "C"
