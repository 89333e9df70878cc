#!/usr/bin/env bash
# Builds and runs the interpreter benchmarks (native preset) and prints each
# case against Lua 5.4 run in the same process (goal: at most 1.0 times
# Lua's time). Needs Lua's development files (liblua5.4-dev). CPU time is
# compared, medians of the repetitions, so that a loaded machine's waiting
# counts for neither side.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset native >/dev/null
cmake --build --preset native --target interp_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/native/bin/interp_bench --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=csv "$@" \
  >/dev/null

# "name/real_time_median",iterations,real_time,cpu_time,...
median() { awk -F, -v n="\"$1/" 'index($1, n) == 1 && $1 ~ /_median"$/ { print $4 }' "$out"; }
for c in TopLevelLoop LocalLoop Fib27 ElementLoop DoWhileBreak; do
  engine=$(median "BM_Engine$c")
  lua=$(median "BM_Lua$c")
  awk -v c="$c" -v a="$engine" -v b="$lua" \
    'BEGIN { printf "%-14s engine %8.2f ms  Lua %8.2f ms  ratio %.2f (goal <= 1.0)\n", c, a, b, a / b }'
done
