#!/usr/bin/env bash
# Builds and runs the work-bound batch benchmark (exec_bench's
# Batch_WorkBound, native preset): 1023 runs of a 250 x 250 inverse one
# after another and as one batch, on every processor the process may use and
# then under taskset on two of them. Prints, for each, the speed-up per
# processor next to its goal (at least 0.7), the page faults per call, the
# batch's processor time against the calls one after another, and the load
# average before and after, since on a shared machine the speed-up measures
# the share of the processors the batch got as much as the library, while
# the processor time per call does not depend on it.
#
#   bench/scripts/work_bound_bench.sh            # REPEATS=3 runs of each
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset native >/dev/null
# The bridge loads the engine at run time: build both.
cmake --build --preset native --target exec_bench mtengrt >/dev/null

repeats=${REPEATS:-3}
bench=build/native/bin/exec_bench
# The first two processors this process may use.
two=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')

run() {
  local label=$1
  shift
  local out
  out=$(mktemp)
  echo "$label (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  for ((i = 1; i <= repeats; ++i)); do
    "$@" "$bench" --benchmark_filter=Batch_WorkBound --benchmark_format=json >"$out" 2>/dev/null
    python3 - "$out" <<'EOF'
import json, sys
with open(sys.argv[1]) as f:
    b = json.load(f)["benchmarks"][0]
if b.get("error_occurred"):
    print("  failed:", b.get("error_message"))
    sys.exit(0)
print("  cores %d  per_core %.2f (goal >= %.1f)  speed-up %.2f  call %.2f ms\n"
      "    one after another / batch: faults per call %.0f / %.0f, processor ms per call "
      "%.2f / %.2f (cpu_ratio %.2f)" % (
          b["cores"], b["per_core"], b["goal_per_core"], b["speedup"], b["call_ms"],
          b["faults_per_call"], b["batch_faults_per_call"], b["cpu_ms_per_call"],
          b["batch_cpu_ms_per_call"], b["cpu_ratio"]))
EOF
  done
  rm -f "$out"
  echo "  (load average after $(cut -d' ' -f1-3 /proc/loadavg))"
}

run "all usable processors" env
run "two processors ($two)" taskset -c "$two"
