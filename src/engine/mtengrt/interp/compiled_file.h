// Compiled files (.gcg): this engine's compiled form of a program, the unit
// of ast.h written out as it is.
//
// Layout, all numbers little-endian:
//   8 bytes  magic "MTENGGCG"
//   u32      format version (kCompiledFormatVersion)
//   u32      payload length in bytes
//   u32      FNV-1a hash of the payload
//   payload  nodes, lists, strings, globals, constants, procedures, body
//            (see compiled_file.cpp)
// Reading checks every length against the bytes that remain and every index
// and node kind against the unit, so any file either gives a unit the
// evaluator can run safely or fails with kBadCompiledFile (or
// kCompiledFileVersion), never more.
#ifndef VANTREL_ENGINE_MTENGRT_INTERP_COMPILED_FILE_H
#define VANTREL_ENGINE_MTENGRT_INTERP_COMPILED_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "ast.h"

namespace mtengrt {
namespace interp {

// 2: nodes keep the column of their token beside the line.
constexpr std::uint32_t kCompiledFormatVersion = 2;

// True when `bytes` begins with the magic of a compiled file.
bool IsCompiledFile(const std::string &bytes) noexcept;
std::string WriteCompiledFile(const Unit &unit);
std::shared_ptr<const Unit> ReadCompiledFile(const std::string &bytes);
// The hash the header holds for a payload (exposed for tests and fuzzing).
std::uint32_t PayloadHash(const char *data, std::size_t length) noexcept;

}  // namespace interp
}  // namespace mtengrt

#endif  // VANTREL_ENGINE_MTENGRT_INTERP_COMPILED_FILE_H
