#!/usr/bin/env bash
# Builds the library and runs every test under every preset.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
for preset in native native-asan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
