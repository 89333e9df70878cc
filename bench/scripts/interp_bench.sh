#!/usr/bin/env bash
# Builds and runs the interpreter benchmarks (native preset) and prints each
# case against Lua 5.4 run in the same process (goal: at most 1.0 times
# Lua's time). Needs Lua's development files (liblua5.4-dev). CPU time is
# compared, medians of the repetitions (ours and Lua's interleaved in random
# order), so that a loaded machine's waiting counts for neither side. Then
# the same cases as whole processes (below).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset native >/dev/null
cmake --build --preset native --target interp_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/native/bin/interp_bench --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_enable_random_interleaving=true \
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

# Whole processes: the command-line host against the lua5.4 interpreter on
# the same cases (the texts of bench/interp_bench.cpp), run in pairs one after the other (ours, then Lua's) so
# that a change in the machine's load hits both; medians of the user + system
# CPU times of the pairs. PAIRS (default 5) pairs per case.
cmake --build --preset native --target vantrel >/dev/null
host=build/native/bin/vantrel
if ! command -v lua5.4 >/dev/null; then
  echo "whole processes: no lua5.4 command (Debian package lua5.4), not compared" >&2
  exit 1
fi
declare -A ours=(
  [TopLevelLoop]='s = 0; for i (1, 10000000, 1); s = s + i*0.5; endfor;'
  [LocalLoop]='proc (1) = sumloop(n); local s, i; s = 0; for i (1, n, 1); s = s + i*0.5; endfor; retp(s); endp; r = sumloop(10000000);'
  [Fib27]='proc (1) = fib(n); if n < 2; retp(n); endif; retp(fib(n-1)+fib(n-2)); endp; r = fib(27);'
  [ElementLoop]='proc (1) = halve(n); local x, i; x = ones(n, 1); for i (1, n, 1); x[i] = x[i] * 0.5 + 1; endfor; retp(x[n]); endp; r = halve(1000000);'
  [DoWhileBreak]='proc (1) = count(n); local i, s; i = 0; s = 0; do while i < n; i = i + 1; if i > n - 1; break; endif; s = s + i; endo; retp(s); endp; r = count(10000000);'
)
declare -A luas=(
  [TopLevelLoop]='s = 0; for i = 1, 10000000, 1 do s = s + i*0.5 end'
  [LocalLoop]='local function sumloop(n) local s = 0; for i = 1, n, 1 do s = s + i*0.5 end return s end r = sumloop(10000000)'
  [Fib27]='local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end r = fib(27)'
  [ElementLoop]='local X = {} for i = 1, 1000000 do X[i] = 1 end local function halve(x, n) for i = 1, n, 1 do x[i] = x[i] * 0.5 + 1 end return x[n] end r = halve(X, 1000000)'
  [DoWhileBreak]='local function count(n) local i, s = 0, 0 while i < n do i = i + 1 if i > n - 1 then break end s = s + i end return s end r = count(10000000)'
)
cpu() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
median_of() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "whole processes ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)):"
for c in TopLevelLoop LocalLoop Fib27 ElementLoop DoWhileBreak; do
  a=(); b=()
  for ((k = 0; k < ${PAIRS:-5}; ++k)); do
    a+=("$(cpu "$host" -e "${ours[$c]}")")
    b+=("$(cpu lua5.4 -e "${luas[$c]}")")
  done
  engine=$(printf '%s\n' "${a[@]}" | median_of)
  lua=$(printf '%s\n' "${b[@]}" | median_of)
  awk -v c="$c" -v a="$engine" -v b="$lua" \
    'BEGIN { printf "%-14s engine %6.3f s  Lua %6.3f s  ratio %.2f (goal <= 1.0)\n", c, a, b, a / b }'
done
