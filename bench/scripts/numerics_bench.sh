#!/usr/bin/env bash
# Builds and runs the numerics benchmarks (native preset) and prints each
# ratio next to its goal: the cost of accurate least squares on a 100000 x 20
# regression against a plain double QR (goal: at most 1.5 times), and the
# engine's product, inverse, least squares, Cholesky factor and solpd
# against OpenBLAS/LAPACKE called directly, both against OpenBLAS's best of
# 1, 4 and 15 threads and against single-threaded OpenBLAS (goal: within
# 1.25 times). Run it on an otherwise idle machine: other load distorts the
# multi-threaded cases most.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target numerics_bench >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/native/bin/numerics_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=csv "$@"

# Medians (real time, ms): "name/real_time_median" or "name/threads/real_time_median".
median() { awk -F, -v n="\"$1/" 'index($1, n) == 1 && $1 ~ /_median"$/ { print $3; exit }' "$out"; }
best() {
  awk -F, -v n="\"$1/" 'index($1, n) == 1 && $1 ~ /_median"$/ { if (b == "" || $3 < b) b = $3 }
                       END { print b }' "$out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "least squares 100000x20, engine / plain double QR (row-major): $(ratio "$(median BM_EngineLeastSquares100000x20)" "$(median BM_PlainQrLeastSquares100000x20)") (goal <= 1.5)"
echo "least squares 100000x20, engine / plain double QR (column copy): $(ratio "$(median BM_EngineLeastSquares100000x20)" "$(median BM_PlainColumnQrLeastSquares100000x20)") (goal <= 1.5)"
for pair in "MatMul1000 BlasMatMul1000 1000x1000 product" "Inv500 LapackInv500 500x500 inverse" \
            "Solve10000x50 LapackSolve10000x50 y/x with 10000x50 x" \
            "Chol1000 LapackChol1000 1000x1000 chol" "Solpd1000 LapackSolpd1000 1000x1000 solpd"; do
  read -r engine peer label <<<"$pair"
  e=$(median "BM_Engine$engine")
  echo "$label, engine / OpenBLAS best: $(ratio "$e" "$(best "BM_$peer")") (goal <= 1.25);" \
       "engine / OpenBLAS 1 thread: $(ratio "$e" "$(median "BM_$peer/1")") (goal <= 1.25)"
done
