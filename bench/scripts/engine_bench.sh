#!/usr/bin/env bash
# Builds and runs the engine benchmarks (native preset) and prints each case
# against its peer: the scalar loop against Lua 5.4 (goal: at most 4 times
# Lua's time), the 1000 x 1000 product and the 500 x 500 inverse against
# direct Eigen calls (goal: within 1.25 times), and the memory of a
# 1000 x 1000 global (goal: at most 1.1 times its 8 MB).
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v lua5.4 >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq lua5.4 >/dev/null
fi
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target engine_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/native/bin/engine_bench --benchmark_filter='Loop|MatMul|Inv' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=csv "$@"
# The memory case has a counter, which the CSV form cannot mix with the others.
memory_line=$(build/native/bin/engine_bench --benchmark_filter=GlobalMemory | grep BM_GlobalMemory)
echo "$memory_line"

# Medians (real time, ms) from the CSV: "name/real_time_median",iterations,real_time,...
median() { awk -F, -v n="\"$1/" 'index($1, n) == 1 && $1 ~ /_median"$/ { print $3 }' "$out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "scalar loop, engine / Lua 5.4:   $(ratio "$(median BM_EngineScalarLoop)" "$(median BM_LuaScalarLoop)") (goal <= 4)"
echo "1000x1000 product, engine / Eigen: $(ratio "$(median BM_EngineMatMul1000)" "$(median BM_EigenMatMul1000)") (goal <= 1.25)"
echo "500x500 inverse, engine / Eigen:   $(ratio "$(median BM_EngineInv500)" "$(median BM_EigenInv500)") (goal <= 1.25)"
memory=$(sed -n 's/.*bytes_per_value_byte=\([0-9.]*\).*/\1/p' <<<"$memory_line")
echo "1000x1000 global, bytes / 8 MB:    ${memory} (goal <= 1.1)"
