#!/usr/bin/env bash
# Builds and runs the numerics benchmarks (native preset) and prints each
# ratio next to its goal: the cost of accurate least squares on a 100000 x 20
# regression against a plain double QR (goal: at most 1.5 times), and the
# engine's product, inverse, least squares, Cholesky factor and solpd
# against OpenBLAS/LAPACKE called directly (goal: within 1.25 times), twice:
#   - with every processor: the engine against OpenBLAS's best of 1, 4 and
#     15 threads;
#   - on one core (taskset -c $VANTREL_BENCH_CORE, default 1): the engine
#     against single-threaded OpenBLAS on the same core.
# VANTREL_BENCH_CPUS (a taskset list, e.g. 8-14) confines the "every
# processor" runs to those processors; without it they may use them all.
# Run it on an otherwise idle machine: other load distorts the
# multi-threaded cases most.
#
#   numerics_bench.sh --wine [runs]
# times the engine alone (bench/kernel_timing.cpp) in the native build and
# in both Windows builds under Wine, on one core and on every processor, and
# prints each Windows time against the native one (goal: within 1.5 times
# for x86_64, 2 times for i686).
set -euo pipefail
cd "$(dirname "$0")/../.."
core=${VANTREL_BENCH_CORE:-1}
cpus=${VANTREL_BENCH_CPUS:-}
every=(env)
[[ -n $cpus ]] && every=(taskset -c "$cpus")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

if [[ ${1:-} == --wine ]]; then
  runs=${2:-7}
  scripts/setup.sh
  for preset in native mingw-x86_64 mingw-i686; do
    cmake --preset "$preset" -DVANTREL_KERNEL_TIMING=ON >/dev/null
    cmake --build --preset "$preset" --target kernel_timing >/dev/null
  done
  export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/vantrel/wine} WINEDEBUG=-all
  wine64=$(command -v wine64 || command -v wine)
  # With the address-space layout fixed, as the tests run Wine
  # (cmake/toolchains/wine-emulator.cmake says why).
  timing() {  # preset, then the command prefix
    local preset=$1
    shift
    case $preset in
      native) "$@" build/native/bin/kernel_timing "$runs" ;;
      mingw-x86_64) "$@" setarch -R "$wine64" build/mingw-x86_64/bin/kernel_timing.exe "$runs" ;;
      mingw-i686) "$@" setarch -R wine build/mingw-i686/bin/kernel_timing.exe "$runs" ;;
    esac
  }
  for mode in "every processor" "one core"; do
    prefix=("${every[@]}")
    [[ $mode == "one core" ]] && prefix=(taskset -c "$core")
    uptime
    native=$(timing native "${prefix[@]}")
    echo "== $mode; native (ms): $(echo "$native" | tr '\n' ' ')"
    for preset in mingw-x86_64 mingw-i686; do
      goal=1.5
      [[ $preset == mingw-i686 ]] && goal=2
      windows=$(timing "$preset" "${prefix[@]}" | tr -d '\r')
      while read -r name ms; do
        n=$(echo "$native" | awk -v n="$name" '$1 == n { print $2 }')
        echo "$preset $name: $ms ms, / native $(ratio "$ms" "$n") (goal <= $goal)"
      done <<<"$windows"
    done
  done
  exit 0
fi

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target numerics_bench >/dev/null

out=$(mktemp)
one=$(mktemp)
trap 'rm -f "$out" "$one"' EXIT
uptime
"${every[@]}" build/native/bin/numerics_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=csv "$@"
echo "== one core (taskset -c $core)"
taskset -c "$core" build/native/bin/numerics_bench --benchmark_filter='BM_Engine|BM_Plain|/1/' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$one" --benchmark_out_format=csv "$@"
uptime

# Medians (real time, ms): "name/real_time_median" or "name/threads/real_time_median".
median() { awk -F, -v n="\"$2/" 'index($1, n) == 1 && $1 ~ /_median"$/ { print $3; exit }' "$1"; }
best() {
  awk -F, -v n="\"$1/" 'index($1, n) == 1 && $1 ~ /_median"$/ { if (b == "" || $3 < b) b = $3 }
                       END { print b }' "$out"
}

echo
echo "least squares 100000x20, engine / plain double QR (row-major): $(ratio "$(median "$out" BM_EngineLeastSquares100000x20)" "$(median "$out" BM_PlainQrLeastSquares100000x20)") (goal <= 1.5)"
echo "least squares 100000x20, engine / plain double QR (column copy): $(ratio "$(median "$out" BM_EngineLeastSquares100000x20)" "$(median "$out" BM_PlainColumnQrLeastSquares100000x20)") (goal <= 1.5)"
# The plain QRs run on one thread: on one core the engine's threads are out of it too.
echo "least squares 100000x20 on one core, engine / plain double QR (column copy): $(ratio "$(median "$one" BM_EngineLeastSquares100000x20)" "$(median "$one" BM_PlainColumnQrLeastSquares100000x20)") (goal <= 1.5)"
for pair in "MatMul1000 BlasMatMul1000 1000x1000 product" "Inv500 LapackInv500 500x500 inverse" \
            "Solve10000x50 LapackSolve10000x50 y/x with 10000x50 x" \
            "Chol1000 LapackChol1000 1000x1000 chol" "Solpd1000 LapackSolpd1000 1000x1000 solpd"; do
  read -r engine peer label <<<"$pair"
  echo "$label, engine / OpenBLAS best: $(ratio "$(median "$out" "BM_Engine$engine")" "$(best "BM_$peer")") (goal <= 1.25);" \
       "one core, engine / OpenBLAS 1 thread: $(ratio "$(median "$one" "BM_Engine$engine")" "$(median "$one" "BM_$peer/1")") (goal <= 1.25)"
done
