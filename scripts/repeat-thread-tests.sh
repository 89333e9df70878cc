#!/usr/bin/env bash
# Repeats the thread tests, to find races and flakes that one run misses.
# Long: outside CI, which runs each of them once (the 1023-thread batch
# stress with two rounds on Linux, three under Wine, none under the thread
# sanitizer).
#
#   scripts/repeat-thread-tests.sh tsan [N]  the batch group and the 1023-thread
#                                            batch stress, N times each (default
#                                            100) under ThreadSanitizer
#   scripts/repeat-thread-tests.sh wine [N] [PRESET]
#                                            the batch group N times each
#                                            (default 200) under Wine, in
#                                            PRESET (default mingw-i686;
#                                            or mingw-x86_64)
#
# The batch group: the batch and thread-control tests, the thread claims,
# the cooperative stop, the batch stress, the gathering runs of the engine
# and of the command-line host. (The cancellation cells repeat their cells
# themselves.) Under the thread sanitizer the batch stress runs after the
# rest of the group, one round at a time. Prints
# "<preset>: N repetitions of M tests, F failed"; exit status 0 when none
# failed. The preset must have been built.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  tsan) preset=native-tsan; repetitions=${2:-100} ;;
  wine) preset=${3:-mingw-i686}; repetitions=${2:-200}
        case "$preset" in mingw-i686|mingw-x86_64) ;; *) sed -n '2,20p' "$0" >&2; exit 2 ;; esac ;;
  *) sed -n '2,20p' "$0" >&2; exit 2 ;;
esac

group='^(BatchTest|ThreadClaimTest|CooperativeStopTest|BatchCloseStress|CliBatch)\.|^EngineRunTest\.ABatch'
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
export VANTREL_STRESS_REPETITIONS=1  # one round per repetition
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR=/tmp/xdg-repeat-$(id -u)
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

# Under the thread sanitizer a round of the 1023-thread stress takes from
# 6 s to several minutes (its threads queue on the engine's spin lock of a
# shared global cell), past the tests' 120 s limit, which ctest cannot widen:
# there it runs after the group, one round at a time, with a limit of its own.
stress=''
exclude='^$'
if [[ "$mode" == tsan ]]; then
  stress=BatchCloseStress.ClosingAndDetachingInAFullBatchLeavesTheRestCollected
  exclude="^$stress\$"
fi

tests=$(ctest --preset "$preset" -N -R "$group" | sed -n 's/^Total Tests: //p')
log=$(mktemp)
status=0
ctest --preset "$preset" -R "$group" -E "$exclude" -j4 --repeat "until-fail:$repetitions" \
  >"$log" 2>&1 || status=$?
# ctest's closing list names each test that failed once (and then stopped
# repeating it).
failed=$(sed -n '/The following tests FAILED/,$p' "$log" | grep -cE '^[[:space:]]+[0-9]+ - ' || true)
sed -n '/The following tests FAILED/,$p' "$log"
if [[ -n "$stress" ]]; then
  binary=build/$preset/bin/exec_batch_close_stress_test
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}  # as the test preset
  for ((i = 1; i <= repetitions; ++i)); do
    if ! (cd "build/$preset/tests/exec" &&
          timeout 900 "../../../../$binary" --gtest_filter="$stress") >>"$log" 2>&1; then
      echo "$stress failed in repetition $i"
      failed=$((failed + 1))
      status=1
      break
    fi
  done
fi
grep -m 20 'ThreadSanitizer' "$log" || true
echo "$preset: up to $repetitions repetitions of $tests tests, $failed failed (log: $log)"
exit "$status"
