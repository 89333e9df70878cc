// Fuzzes loading compiled files: any file content must load and run, or be
// refused with an engine error. The input goes to a file of this process.
// When it starts with the magic, the harness writes the right length and
// checksum into the header first, so that the fuzzer reaches the checks of
// the contents instead of stopping at the checksum (whose refusal the unit
// tests cover).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "mtengrt/interp/compiled_file.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzsupport::StartEngine();
  g_path = "/tmp/mtengrt_fuzz_" + std::to_string(getpid()) + ".gcg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 65536) return 0;
  std::string bytes(reinterpret_cast<const char *>(data), size);
  if (bytes.size() >= 20 && mtengrt::interp::IsCompiledFile(bytes)) {
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size() - 20);
    const std::uint32_t hash = mtengrt::interp::PayloadHash(bytes.data() + 20, length);
    for (int i = 0; i < 4; ++i) {
      bytes[12 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
      bytes[16 + i] = static_cast<char>((hash >> (8 * i)) & 0xFF);
    }
  }
  std::FILE *file = std::fopen(g_path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  GAUSS_Workspace *ws = GAUSS_CreateWorkspace("fuzz");
  fuzzsupport::RunAndFree(ws, GAUSS_LoadCompiledFile(ws, g_path.c_str()));
  GAUSS_FreeWorkspace(ws);
  return 0;
}
