#!/usr/bin/env bash
# The main job: builds the library and its command-line host natively and runs
# the Longley regression through the bridge, with the data put in as CSV
# matrices, the way a host moves its data.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target vantrel
build/native/bin/vantrel --put x=examples/longley/x.csv --put y=examples/longley/y.csv \
  examples/longley/longley.gss
