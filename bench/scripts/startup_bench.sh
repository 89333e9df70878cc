#!/usr/bin/env bash
# What a whole process pays around a tiny program: one-shot runs of the
# command-line host on `x = 1;` (exec, loading the bridge and the engine,
# starting a workspace, the run, shutdown, exit) next to `lua5.4 -e ''`.
# Prints the median wall time and processor time (user + system) of RUNS
# runs of each, taken in rounds (every program once per round, in a shuffled
# order) so that a change in the machine's load hits all of them, and the
# instructions of one run: from `perf stat` where the processor's counters
# are readable, else from valgrind (callgrind, user-mode instructions).
#
#   bench/scripts/startup_bench.sh                 # this tree (native preset)
#   bench/scripts/startup_bench.sh main            # and the trees of git refs, for before/after
#   taskset -c 2 bench/scripts/startup_bench.sh    # on one processor
#
# Each ref is exported with `git archive` into build/startup-<ref>/src (again
# only when it has moved) and its host built there (bridge, engine and host
# only) with the native preset's build type. RUNS (default 200) runs per
# program.
set -euo pipefail
cd "$(dirname "$0")/../.."

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
cmake --preset native >/dev/null
# The bridge loads the engine at run time: build both.
cmake --build --preset native --target vantrel mtengrt >/dev/null
programs=("this tree=build/native/bin/vantrel")

for ref in "$@"; do
  commit=$(git rev-parse --verify "$ref^{commit}")
  dir=build/startup-${ref//[^A-Za-z0-9._-]/_}
  # Exported again only when the ref has moved, so that a rerun rebuilds nothing.
  if [[ "$(cat "$dir/commit" 2>/dev/null)" != "$commit" ]]; then
    rm -rf "$dir/src" "$dir/commit"
    mkdir -p "$dir/src"
    git archive "$commit" | tar -x -C "$dir/src"
    echo "$commit" >"$dir/commit"
  fi
  cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$dir/build" --target vantrel mtengrt >/dev/null
  programs+=("$ref=$dir/build/bin/vantrel")
done

python3 - "${RUNS:-200}" "${programs[@]}" <<'EOF'
import os, random, shutil, statistics, subprocess, sys, time

runs = int(sys.argv[1])
cases = [("lua5.4 -e ''", ["lua5.4", "-e", ""])]
for spec in sys.argv[2:]:
    label, path = spec.split("=", 1)
    cases.append((label + ": vantrel -e 'x = 1;'", [path, "-e", "x = 1;"]))

def one_run(argv):
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s failed (status %d)" % (" ".join(argv), status))
    return wall, usage.ru_utime + usage.ru_stime

def instructions(argv):
    probe = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "--"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True) \
        if shutil.which("perf") else None
    if probe is not None and probe.returncode == 0:
        for line in probe.stderr.splitlines():
            field = line.split(",")[0]
            if field.isdigit():
                return "%.2f M (perf)" % (int(field) / 1e6)
    if shutil.which("valgrind"):
        grind = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                               + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for line in grind.stderr.splitlines():
            if "Collected :" in line:
                return "%.2f M (callgrind)" % (int(line.split(":")[-1]) / 1e6)
    return "n/a"

walls = {label: [] for label, _ in cases}
cpus = {label: [] for label, _ in cases}
for label, argv in cases:
    one_run(argv)  # warm the page cache
load = open("/proc/loadavg").read().split()[:3]
for _ in range(runs):
    order = list(cases)
    random.shuffle(order)
    for label, argv in order:
        wall, cpu = one_run(argv)
        walls[label].append(wall)
        cpus[label].append(cpu)
print("one-shot runs, %d each, medians (%d usable processors, load %s, after %s)" % (
    runs, len(os.sched_getaffinity(0)), " ".join(load), " ".join(open("/proc/loadavg").read().split()[:3])))
for label, argv in cases:
    print("  %-40s wall %6.2f ms  processor %6.2f ms  instructions %s" % (
        label, 1e3 * statistics.median(walls[label]), 1e3 * statistics.median(cpus[label]),
        instructions(argv)))
EOF
