#!/usr/bin/env bash
# Prepares a Wine prefix for running the Windows test programs, headless and
# without prompts.  Called by scripts/setup-cross.sh; safe to run again: a
# prefix that is ready (same Wine version) is left alone at once.
#
# Usage: scripts/cross/wine-prefix.sh [PREFIX]
#   PREFIX defaults to $VANTREL_WINEPREFIX, else $HOME/.cache/vantrel/wine.
#
# One 64-bit prefix serves both builds: it runs 32-bit programs (syswow64) and
# 64-bit ones.  It takes about 1.3 GB and 10-15 s to create.
set -euo pipefail

prefix="${1:-${VANTREL_WINEPREFIX:-$HOME/.cache/vantrel/wine}}"
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac

command -v wine >/dev/null 2>&1 || { echo "wine-prefix: wine is not installed (run scripts/setup-cross.sh)" >&2; exit 1; }
version="$(wine --version 2>/dev/null)"
stamp="$prefix/.vantrel-prefix-ready"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  exit 0
fi

mkdir -p "$(dirname "$prefix")"
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono and no Gecko: their installers would ask to download them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# No display: Wine's X11 driver is not wanted, the null driver does.
unset DISPLAY WAYLAND_DISPLAY

(
  # Two setups at once (two CI jobs) must not build the same prefix together.
  flock 9
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    exit 0
  fi
  echo "wine-prefix: preparing $prefix ($version)"
  log="$prefix.log"
  if ! { wineboot --init && wineserver --wait; } >"$log" 2>&1; then
    echo "wine-prefix: wineboot failed, see $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  # A crashing test program must end at once with a backtrace on stderr, not
  # wait for a crash dialog nobody can click.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1
  wineserver --wait
  echo "$version" >"$stamp"
  rm -f "$log"
) 9>"$prefix.lock"
