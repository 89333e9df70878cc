#!/usr/bin/env bash
# The main job: builds the library natively and runs the example host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target first_steps
build/native/bin/first_steps
