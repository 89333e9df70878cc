#!/usr/bin/env bash
# Branch coverage of the bridge from the whole test suite: builds the
# `coverage` preset (gcc --coverage), runs every test, and prints the line
# and branch coverage of src/ without the engine (src/engine/mtengrt/).
#
#   scripts/coverage.sh            build, run the suite, report
#   scripts/coverage.sh --report   report on the counts of an earlier run
#
# Writes, in build/coverage/:
#   coverage.txt               per-file summary
#   coverage.json              gcovr's full data
#   uncovered-branches.txt     every line with a branch never taken:
#                              "file:line: n of m branches not taken"
# Branches that only the compiler's exception handling takes, and branches
# gcc marks unreachable, are left out (gcovr --exclude-throw-branches,
# --exclude-unreachable-branches): they are not decisions of the code.
# Counters are updated atomically (-fprofile-update=atomic): execution
# threads run the same code at once, and plain counters then lose counts.
# Test failures are reported but do not stop the report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/coverage

if ! command -v gcovr >/dev/null; then
  echo "coverage: gcovr not found (apt-get install gcovr)" >&2
  exit 2
fi

if [ "${1:-}" != "--report" ]; then
  cmake --preset coverage >/dev/null
  cmake --build --preset coverage
  find "$build" -name '*.gcda' -delete
  ctest --preset coverage -j "${CTEST_JOBS:-4}" || echo "coverage: some tests failed (see above)"
fi

filters=(--root "$root" --object-directory "$root/$build"
         --filter "$root/src/" --exclude "$root/src/engine/mtengrt/"
         --exclude-throw-branches --exclude-unreachable-branches -j 3)
gcovr "${filters[@]}" --json "$build/coverage.json" --txt "$build/coverage.txt" --print-summary \
  | tail -n 3

python3 - "$build/coverage.json" "$build/uncovered-branches.txt" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
rows = []
for entry in data["files"]:
    for line in entry["lines"]:
        branches = line.get("branches", [])
        missed = sum(1 for b in branches if b["count"] == 0)
        if missed:
            rows.append(f'{entry["file"]}:{line["line_number"]}: '
                        f'{missed} of {len(branches)} branches not taken')
rows.sort(key=lambda r: (r.split(":")[0], int(r.split(":")[1])))
open(sys.argv[2], "w").write("\n".join(rows) + ("\n" if rows else ""))
print(f"lines with a branch not taken: {len(rows)} (listed in {sys.argv[2]})")
PY
