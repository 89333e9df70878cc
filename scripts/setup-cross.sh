#!/usr/bin/env bash
# Installs what the MinGW-w64 cross builds (i686 and x86_64) and their test runs
# under Wine need, on Debian 12 (bookworm), and prepares the Wine prefix.
#
# Safe to run again and again: when everything is already there it only checks,
# prints nothing and takes well under a second.
#
# Usage: scripts/setup-cross.sh [--no-prefix] [--verbose]
#   --no-prefix   install packages only, do not prepare the Wine prefix
#   --verbose     show apt's output and say what is being checked
#
# Environment:
#   VANTREL_WINEPREFIX  Wine prefix to prepare (default: $HOME/.cache/vantrel/wine).
#                       The test presets use the same default.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prepare_prefix=1
verbose=0
for arg in "$@"; do
  case "$arg" in
    --no-prefix) prepare_prefix=0 ;;
    --verbose|-v) verbose=1 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "setup-cross.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

say() { if [ "$verbose" = 1 ]; then echo "setup-cross: $*"; fi; }
die() { echo "setup-cross: $*" >&2; exit 1; }

# Packages, with the architecture where it is not the machine's own.
#  - the -posix compilers: the POSIX thread model of MinGW-w64 (std::thread,
#    std::mutex and thread_local backed by winpthreads); they pull in gcc,
#    binutils (windres, objdump) and the mingw-w64 headers, import libraries and
#    winpthreads (mingw-w64-{i686,x86-64}-dev).
#  - wine (the launchers), wine64 (64-bit loader) and wine32:i386 (32-bit loader,
#    needed for i686 programs).
#  - googletest: GoogleTest sources in /usr/src/googletest, built by the cross
#    builds for the Windows targets.
packages=(
  g++-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix
  wine
  wine64
  wine32:i386
  googletest
)

SUDO=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || die "must run as root (or with sudo available)"
  SUDO=(sudo)
fi

is_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

missing=()
for p in "${packages[@]}"; do
  is_installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  log="$(mktemp -t setup-cross.XXXXXX.log)"
  run_logged() {
    if [ "$verbose" = 1 ]; then
      "$@"
    elif ! "$@" >>"$log" 2>&1; then
      echo "setup-cross: failed: $*" >&2
      tail -n 40 "$log" >&2
      exit 1
    fi
  }
  echo "setup-cross: installing ${missing[*]} (log: $log)"
  need_update=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture"
    "${SUDO[@]}" dpkg --add-architecture i386
    need_update=1
  fi
  # An apt list is missing when a package has no candidate (fresh machine, or
  # i386 just added).
  if [ "$need_update" = 0 ]; then
    for p in "${missing[@]}"; do
      cand="$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
      if [ -z "$cand" ] || [ "$cand" = "(none)" ]; then need_update=1; break; fi
    done
  fi
  if [ "$need_update" = 1 ]; then
    run_logged "${SUDO[@]}" apt-get -q update
  fi
  install=("${SUDO[@]}" apt-get -q -y --no-install-recommends
           -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 install "${missing[@]}")
  if [ "$need_update" = 0 ] && ! "${install[@]}" >>"$log" 2>&1; then
    # Lists too old for the mirror (404 on download): update once and retry.
    say "install failed; apt-get update and retry"
    run_logged "${SUDO[@]}" apt-get -q update
    run_logged "${install[@]}"
  elif [ "$need_update" = 1 ]; then
    run_logged "${install[@]}"
  fi
  rm -f "$log"
else
  say "all packages present"
fi

# Make the plain names (i686-w64-mingw32-g++ ...) the POSIX thread model too, so
# that hand-run compiles match the toolchain files (which name -posix directly).
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  for tool in gcc g++; do
    name="$triple-$tool"
    want="/usr/bin/$name-posix"
    [ -x "$want" ] || die "$want is missing after the install"
    cur="$(update-alternatives --query "$name" 2>/dev/null | sed -n 's/^Value: *//p')"
    if [ "$cur" != "$want" ]; then
      say "update-alternatives --set $name $want"
      "${SUDO[@]}" update-alternatives --quiet --set "$name" "$want"
    fi
  done
done

if [ "$prepare_prefix" = 1 ]; then
  "$here/cross/wine-prefix.sh" "${VANTREL_WINEPREFIX:-$HOME/.cache/vantrel/wine}"
fi
