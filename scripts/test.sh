#!/usr/bin/env bash
# Builds the library and runs every test under every preset: the native
# builds, then the Windows DLLs (32-bit and 64-bit) with their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

native_presets=(native native-asan native-tsan)
windows_presets=(mingw-i686 mingw-x86_64)

scripts/setup.sh
scripts/setup-cross.sh

# Formatting against .clang-format: a file that differs fails the run
# (VANTREL_FORMAT_CHECK=report only lists them).
echo "=== format"
VANTREL_FORMAT_CHECK=${VANTREL_FORMAT_CHECK:-strict} scripts/check-format.sh

# Every preset builds and runs its tests once, with no retry: a failure is a
# real one. Wine runs with a fixed address-space layout (cmake/toolchains/
# says why), without which a Windows test program, its peer program or a
# build's test listing now and then ended at once with no output.
for preset in "${native_presets[@]}" "${windows_presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
