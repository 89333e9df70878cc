#!/usr/bin/env bash
# Builds and runs the work-bound batch benchmark (exec_bench's
# Batch_WorkBound, native preset): 1023 runs of a 250 x 250 inverse (or of
# VANTREL_WORK_ORDER's order) one after another and as one batch, on every
# processor the process may use and then under taskset on two of them.
# Prints, for each, the speed-up per processor next to its goal (at least
# 0.7), the page faults per call, the batch's processor time against the
# calls one after another, the host
# thread's time per launch (and of it, its time on a processor and waiting
# in the run queue for one), and the load average before and after, since
# on a shared machine the speed-up measures the share of the processors the
# batch got as much as the library, while the processor time per call does
# not depend on it.
#
# The calls one after another run their kernels on every processor (they are
# the only run in the engine); a batch run's kernels use one thread. So the
# same calls are also timed alone on one processor (OneAfterAnother_WorkBound
# under taskset), and each batch is set against them too ("against one-thread
# calls"). Beside the batch: the same runs on plain threads that call the
# engine themselves (bare_threads: no work gate, no launching, no slots), and
# two ceilings of the machine for this work, with no engine shared: the
# inverse kernel on plain threads (work_ceiling_bench), and independent
# processes.
#
#   bench/scripts/work_bound_bench.sh            # REPEATS=3 runs of each
#   VANTREL_WORK_ORDER=400 bench/scripts/...     # a 400 x 400 inverse a call,
#                                                # where 250's takes under 2 ms
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset native >/dev/null
# The bridge loads the engine at run time: build both.
cmake --build --preset native --target exec_bench work_ceiling_bench mtengrt vantrel >/dev/null

repeats=${REPEATS:-3}
bench=build/native/bin/exec_bench
# The first one and two processors this process may use.
read -r one two < <(python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(c[0], ",".join(map(str, c[:2])))')

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Median milliseconds per call of the calls one after another on one processor.
echo "one after another on one processor ($one) (load average $(load))"
single_ms=$(
  for ((i = 1; i <= repeats; ++i)); do
    taskset -c "$one" "$bench" --benchmark_filter=OneAfterAnother_WorkBound \
      --benchmark_format=json 2>/dev/null |
      python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print(b["call_ms"], b["cpu_ms_per_call"])'
  done | python3 -c '
import statistics, sys
rows = [tuple(map(float, line.split())) for line in sys.stdin]
print("%.4f %.4f" % (statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows)))')
read -r single_call single_cpu <<<"$single_ms"
echo "  call $single_call ms, processor $single_cpu ms per call (medians of $repeats)"

run() {
  local label=$1
  shift
  local out
  out=$(mktemp)
  echo "$label (load average $(load))"
  for ((i = 1; i <= repeats; ++i)); do
    "$@" "$bench" --benchmark_filter=Batch_WorkBound --benchmark_format=json >"$out" 2>/dev/null
    python3 - "$out" "$single_call" <<'EOF'
import json, sys
with open(sys.argv[1]) as f:
    b = json.load(f)["benchmarks"][0]
if b.get("error_occurred"):
    print("  failed:", b.get("error_message"))
    sys.exit(0)
single = float(sys.argv[2]) * 1023 / b["batch_ms"]
second = float(sys.argv[2]) * 1023 / b["second_batch_ms"]
print("  cores %d  per_core %.2f (goal >= %.1f)  speed-up %.2f  call %.2f ms\n"
      "    against one-thread calls: per_core %.2f  speed-up %.2f;  bare threads: per_core %.2f\n"
      "    a second batch: per_core %.2f (against one-thread calls %.2f), faults per call %.0f,\n"
      "      processor ms per call %.2f\n"
      "    launch %.0f us per call (the host on a processor %.0f us, waiting for one %.0f us;\n"
      "      a second batch's launch %.0f us), collection %.0f ms of the batch's %.0f ms\n"
      "    one after another / batch / bare threads: faults per call %.0f / %.0f / %.0f,\n"
      "    processor ms per call %.2f / %.2f / %.2f (cpu_ratio %.2f)" % (
          b["cores"], b["per_core"], b["goal_per_core"], b["speedup"], b["call_ms"],
          single / b["cores"], single, b["bare_threads_per_core"],
          b["second_per_core"], second / b["cores"], b["second_faults_per_call"],
          b["second_cpu_ms_per_call"],
          b["launch_us"], b["launch_running_us"], b["launch_waiting_us"],
          b["second_launch_us"], b["gather_ms"], b["batch_ms"],
          b["faults_per_call"], b["batch_faults_per_call"], b["bare_faults_per_call"],
          b["cpu_ms_per_call"], b["batch_cpu_ms_per_call"], b["bare_cpu_ms_per_call"],
          b["cpu_ratio"]))
EOF
  done
  rm -f "$out"
  echo "  (load average after $(load))"
}

run "all usable processors" env
run "two processors ($two)" taskset -c "$two"

# The inverse kernel alone on plain threads: 1023 calls on one thread, then
# split over one thread per usable processor.
kernel_ceiling() {
  local label=$1
  shift
  echo "ceiling: the inverse kernel on plain threads, $label (load average $(load))"
  for ((i = 1; i <= repeats; ++i)); do
    "$@" build/native/bin/work_ceiling_bench --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print("  threads %d  per_core %.2f  speed-up %.2f  call %.2f ms alone\n"
      "    one thread / all: processor ms per call %.2f / %.2f (cpu_ratio %.2f)" % (
          b["cores"], b["per_core"], b["speedup"], b["call_ms"], b["cpu_ms_per_call"],
          b["spread_cpu_ms_per_call"], b["cpu_ratio"]))'
  done
  echo "  (load average after $(load))"
}

kernel_ceiling "all usable processors" env
kernel_ceiling "two processors ($two)" taskset -c "$two"
# The same runs as independent processes: all 1023 in one process on one
# processor, then split over one process per usable processor, each pinned
# to its own (so that its kernels run on one thread, as a batch run's do).
# A processor another program keeps busy slows its pinned process down, so
# on a loaded machine this ceiling reads lower than the kernel's.
process_ceiling() {
  echo "ceiling: the same runs as independent processes (load average $(load))"
  python3 - build/native/bin/vantrel "$repeats" <<'PY'
import os, resource, subprocess, sys, time

vantrel, repeats = sys.argv[1], int(sys.argv[2])
cores = sorted(os.sched_getaffinity(0))
calls = 1023
order = int(os.environ.get("VANTREL_WORK_ORDER", "250"))
code = ("for i (1, %%d, 1); x = inv(eye(%d) * %d + ones(%d, %d)); endfor;"
        % (order, order + 1, order, order))

def run_all(shares):
    """One pinned process per share, all at once: (wall s, processor s)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    procs = [subprocess.Popen([vantrel, "-e", code % n], stdout=subprocess.DEVNULL,
                              preexec_fn=lambda c=c: os.sched_setaffinity(0, {c}))
             for c, n in zip(cores, shares) if n > 0]
    if any(p.wait() != 0 for p in procs):
        sys.exit("  a process failed")
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return wall, cpu

k = len(cores)
shares = [calls // k + (1 if i < calls % k else 0) for i in range(k)]
for _ in range(repeats):
    one_wall, one_cpu = run_all([calls])
    all_wall, all_cpu = run_all(shares)
    speedup = one_wall / all_wall
    print("  processes %d  per_core %.2f  speed-up %.2f  call %.2f ms alone\n"
          "    one process / %d processes: processor ms per call %.2f / %.2f (cpu_ratio %.2f)" % (
              k, speedup / k, speedup, 1000 * one_wall / calls, k, 1000 * one_cpu / calls,
              1000 * all_cpu / calls, all_cpu / one_cpu))
PY
  echo "  (load average after $(load))"
}

process_ceiling
