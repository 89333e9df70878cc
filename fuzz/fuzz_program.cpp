// Fuzzes compiling and running program text: any text must compile or fail
// cleanly, and any compiled program must run or fail cleanly, within the
// execution limits fuzz_support.h sets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("fuzz");
  GAUSS_PutDouble(ws, 2, "_zzc");
  fuzzsupport::RunAndFree(ws, GAUSS_CompileString(ws, text.c_str(), 0, 0));
  GAUSS_FreeWorkspace(ws);
  return 0;
}
