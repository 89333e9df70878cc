// Exported functions: programs. Compiling gives a program bound to its
// workspace; executing runs it on the calling thread; procedure calls run a
// procedure that a program defined in the workspace.
//
// A compile or runtime error fails the call with its error number and a
// short text (GAUSS_ErrorText). What the text has no room for goes to the
// calling thread's error-output hook: the source line with a marker under
// the place, and the chain of calls that led there. The text itself is not
// written there again, since a host's report shows both.
#include <cstring>
#include <string>
#include <vector>

#include "api_guard.h"
#include "api_support.h"
#include "errors.h"
#include "gauss_api.h"
#include "hooks.h"
#include "interp/compiled_file.h"
#include "interp/diagnostics.h"
#include "interp/eval.h"
#include "interp/kernels/kernel_pool.h"
#include "interp/parser.h"
#include "interp/system.h"
#include "registry.h"

using mtengrt::Fail;
using mtengrt::Guard;
using mtengrt::WorkspaceOf;

namespace {

// Runs body; a program error's account is written to the error-output
// hook (after every engine lock has been released by the unwinding).
template <typename Body>
auto Reporting(Body &&body) -> decltype(body()) {
  try {
    return body();
  } catch (const mtengrt::interp::ProgramError &error) {
    if (!error.account().empty()) mtengrt::WriteErrorOutput(error.account().c_str());
    throw;
  }
}

GAUSS_Program *AddCompiled(GAUSS_Workspace *handle, int threadSafe,
                           std::shared_ptr<const mtengrt::interp::Unit> unit) {
  const auto workspace = WorkspaceOf(handle);
  auto code = mtengrt::interp::Bind(std::move(unit), *workspace);
  return mtengrt::Registry::Instance().AddProgram(handle, threadSafe != 0, std::move(code));
}

std::string ReadFileOrFail(const char *path) {
  std::string bytes;
  const std::string resolved = mtengrt::interp::ResolvePath(path);
  if (!mtengrt::interp::ReadWholeFile(resolved, bytes, mtengrt::interp::kMaxSourceBytes)) {
    mtengrt::interp::ThrowWhat(mtengrt::kFileError, mtengrt::interp::Shown(path));
  }
  return bytes;
}

// Argument values for a procedure: a 1 x 1 matrix becomes an inline number.
mtengrt::Val ArgumentOf(mtengrt::ValuePtr value) {
  if (value->type() == mtengrt::SymbolType::kMatrix && value->matrix().rows == 1 &&
      value->matrix().cols == 1) {
    return mtengrt::Val(value->matrix().values[0]);
  }
  return mtengrt::Val(std::move(value));
}

}  // namespace

extern "C" {

GAUSS_Program *GAUSS_CompileString(GAUSS_Workspace *workspace, const char *text, int threadSafe,
                                   int /*threadSafeAgain*/) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (text == nullptr) Fail(mtengrt::kNullArgument);
    return Reporting([&] {
      return AddCompiled(workspace, threadSafe, mtengrt::interp::Compile(text, std::strlen(text)));
    });
  });
}

GAUSS_Program *GAUSS_CompileFile(GAUSS_Workspace *workspace, const char *path, int threadSafe,
                                 int /*threadSafeAgain*/) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (path == nullptr) Fail(mtengrt::kNullArgument);
    return Reporting([&] {
      const std::string text = ReadFileOrFail(path);
      // A compiled file given as a source file is taken for what it is.
      auto unit = mtengrt::interp::IsCompiledFile(text)
                      ? mtengrt::interp::ReadCompiledFile(text)
                      : mtengrt::interp::Compile(text.data(), text.size());
      return AddCompiled(workspace, threadSafe, std::move(unit));
    });
  });
}

GAUSS_Program *GAUSS_LoadCompiledFile(GAUSS_Workspace *workspace, const char *path) {
  return Guard<GAUSS_Program *>(nullptr, [&]() -> GAUSS_Program * {
    WorkspaceOf(workspace);
    if (path == nullptr) Fail(mtengrt::kNullArgument);
    return Reporting([&] {
      return AddCompiled(workspace, 0, mtengrt::interp::ReadCompiledFile(ReadFileOrFail(path)));
    });
  });
}

GAUSS_Program *GAUSS_CreateProgram(GAUSS_Workspace *workspace, int threadSafe) {
  return Guard<GAUSS_Program *>(nullptr, [&] {
    return mtengrt::Registry::Instance().AddProgram(workspace, threadSafe != 0);
  });
}

int GAUSS_Execute(GAUSS_Program *program) {
  return mtengrt::GuardStatus([&] {
    const auto found = mtengrt::ProgramOf(program);
    if (!found->code()) return;  // an empty program does nothing
    const mtengrt::kernels::RunScope run;
    Reporting([&] { mtengrt::interp::RunProgram(found->code(), found->workspace()); });
  });
}

GAUSS_ArgList_t *GAUSS_CallProc(GAUSS_Program *program, const char *name, GAUSS_ArgList_t *input) {
  return Guard<GAUSS_ArgList_t *>(nullptr, [&]() -> GAUSS_ArgList_t * {
    const auto found = mtengrt::ProgramOf(program);
    if (name == nullptr) Fail(mtengrt::kNullArgument);
    const auto list = mtengrt::ArgListOf(input);
    const std::string key = mtengrt::SymbolKey(name);
    // Read, never changed: other threads may pass the same list at once.
    std::vector<mtengrt::Val> args;
    const int count = list->Count();
    args.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) args.push_back(ArgumentOf(list->Get(n)));
    const mtengrt::kernels::RunScope run;
    std::vector<mtengrt::Val> results = Reporting(
        [&] { return mtengrt::interp::RunProcedure(key, std::move(args), found->workspace()); });

    mtengrt::Registry &registry = mtengrt::Registry::Instance();
    GAUSS_ArgList_t *handle = registry.AddArgList();
    try {
      const auto out = registry.FindArgList(handle);
      for (mtengrt::Val &result : results) {
        out->Put(0, result.isNum() ? mtengrt::Value::Scalar(result.num) : std::move(result.ref));
      }
    } catch (...) {
      registry.RemoveArgList(handle);
      throw;
    }
    return handle;
  });
}

void GAUSS_FreeProgram(GAUSS_Program *program) {
  mtengrt::Registry::Instance().RemoveProgram(program);
}

}  // extern "C"
