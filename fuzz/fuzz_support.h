// What both fuzz targets share: a started engine whose programs cannot run
// for ever, grow without bound, touch files or call libraries, with hooks
// that never wait (the input hooks give a key at once) and discard output.
#ifndef VANTREL_FUZZ_FUZZ_SUPPORT_H
#define VANTREL_FUZZ_FUZZ_SUPPORT_H

#include "gauss_api.h"
#include "mtengrt/interp/limits.h"

namespace fuzzsupport {

inline int Key() { return 'k'; }
inline void Discard(const char *) {}

// The limits alone, for targets that start the engine another way.
inline void StartEngineLimits() {
  mtengrt::interp::ExecutionLimits limits;
  limits.steps = 20000;       // `do while 1; endo;` ends after this many steps
  limits.elements = 1 << 18;  // no matrix or text beyond 2 MB
  limits.sandbox = true;
  mtengrt::interp::SetExecutionLimits(limits);
}

inline void StartEngine() {
  StartEngineLimits();
  GAUSS_Initialize();
  GAUSS_HookProgramInputChar(Key);
  GAUSS_HookProgramInputCharBlocking(Key);
  GAUSS_HookProgramOutput(Discard);
  GAUSS_HookProgramErrorOutput(Discard);
}

// Runs a program and frees it; a procedure it defined is called too.
inline void RunAndFree(GAUSS_Workspace *ws, GAUSS_Program *program) {
  if (program == nullptr) return;
  GAUSS_Execute(program);
  GAUSS_ArgList_t *input = GAUSS_CreateArgList();
  GAUSS_ArgList_t *results = GAUSS_CallProc(program, "f", input);
  if (results != nullptr) GAUSS_FreeArgList(results);
  GAUSS_FreeArgList(input);
  GAUSS_FreeProgram(program);
  (void)ws;
}

}  // namespace fuzzsupport

#endif  // VANTREL_FUZZ_FUZZ_SUPPORT_H
