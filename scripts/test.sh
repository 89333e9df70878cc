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

# Under Wine a program now and then fails to start: a test program ends at
# once (0.00 s) with no output at all, before any of our code runs, or a
# test's peer program is not started; either passes when run again (neither
# reproduced in 2400 starts of the same program). The Windows presets
# therefore run a failed test a second time, and build a second time when a
# build fails (the build lists each test program's tests by running it under
# Wine); the log keeps the failed attempt, and a test or build that really
# fails fails both times.
for preset in "${native_presets[@]}" "${windows_presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  retry=()
  if [[ " ${windows_presets[*]} " == *" $preset "* ]]; then
    retry=(--repeat until-pass:2)
    cmake --build --preset "$preset" || cmake --build --preset "$preset"
  else
    cmake --build --preset "$preset"
  fi
  ctest --preset "$preset" "${retry[@]}"
done
