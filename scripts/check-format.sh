#!/usr/bin/env bash
# Checks every C and C++ source of the repository against .clang-format and
# prints the files whose formatting differs, then their count.
#
#   scripts/check-format.sh           report only: exit status 0 whatever differs
#   VANTREL_FORMAT_CHECK=strict scripts/check-format.sh   (what scripts/test.sh runs)
#                                     exit status 1 when any file differs
#   scripts/check-format.sh --diff    also print each file's differences
#
# Every tracked file ending in .c, .cc, .cpp, .cxx, .h, .hh, .hpp or .inc is
# checked; nothing is skipped. CLANG_FORMAT names another clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
show_diff=0
[ "${1:-}" = "--diff" ] && show_diff=1

if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format not found (apt-get install clang-format)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inc')
else
  mapfile -t sources < <(find . -path ./build -prune -o -type f \
      \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' \
         -o -name '*.hh' -o -name '*.hpp' -o -name '*.inc' \) -print | sed 's|^\./||' | sort)
fi

differing=0
for source in "${sources[@]}"; do
  [ -f "$source" ] || continue  # deleted in the work tree, not yet in the index
  if ! "$clang_format" --style=file "$source" | cmp -s - "$source"; then
    echo "$source"
    differing=$((differing + 1))
    if [ "$show_diff" = 1 ]; then
      "$clang_format" --style=file "$source" | diff -u "$source" - || true
    fi
  fi
done

echo "format check: $differing of ${#sources[@]} files differ from .clang-format"
if [ "$differing" -gt 0 ] && [ "${VANTREL_FORMAT_CHECK:-report}" = strict ]; then
  exit 1
fi
exit 0
