#!/usr/bin/env bash
# Wine for the Windows test programs, headless and without prompts.
#
#   scripts/cross/wine-prefix.sh [PREFIX]
#       Prepares the prefix (called by scripts/setup-cross.sh).  PREFIX defaults
#       to $VANTREL_WINEPREFIX, else $HOME/.cache/vantrel/wine.  A prefix that is
#       ready for this Wine version is left alone at once.
#
#   scripts/cross/wine-prefix.sh --session [SECONDS [PIDFILE]]
#       For the test run (a CTest FIXTURES_SETUP test): prepares the prefix that
#       the tests will use ($WINEPREFIX, else Wine's own default $HOME/.wine)
#       if needed, then starts a wineserver that stays SECONDS (default 60)
#       after its last program ends, detached from this script's output, and
#       boots the prefix's services under it.  Without this, the first test
#       program would start the server and the services itself, and they would
#       hold CTest's output pipe open: every test would last ~2.7 s, not ~0.05 s.
#       With PIDFILE, it also starts a hidden program that keeps Wine's desktop
#       open for the run (ended by --end-session, or after 3 hours): otherwise
#       each test program that makes a window or uses the clipboard starts the
#       desktop process (explorer.exe) itself, which holds CTest's pipe until
#       one second after the test ends.
#
#   scripts/cross/wine-prefix.sh --end-session PIDFILE
#       Ends what --session started with PIDFILE (a FIXTURES_CLEANUP test).
#
# One 64-bit prefix serves both builds: it runs 32-bit programs (syswow64) and
# 64-bit ones.  It takes about 1.3 GB and 10-20 s to create.
set -euo pipefail

# True if PID is a desktop holder started by --session (see below).
is_holder() {
  [ -n "$1" ] && tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q 'VANTREL_TAG=vantrel-desktop-holder'
}

session=0
persist=60
pidfile=""
if [ "${1:-}" = "--end-session" ]; then
  pidfile="${2:?--end-session needs the PIDFILE given to --session}"
  if [ -f "$pidfile" ]; then
    pid="$(cat "$pidfile")"
    if is_holder "$pid"; then kill "$pid" 2>/dev/null || true; fi
    rm -f "$pidfile"
  fi
  exit 0
elif [ "${1:-}" = "--session" ]; then
  session=1
  persist="${2:-60}"
  pidfile="${3:-}"
  prefix="${WINEPREFIX:-$HOME/.wine}"
else
  prefix="${1:-${VANTREL_WINEPREFIX:-$HOME/.cache/vantrel/wine}}"
fi
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac

command -v wine >/dev/null 2>&1 || { echo "wine-prefix: wine is not installed (run scripts/setup-cross.sh)" >&2; exit 1; }

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono and no Gecko: their installers would ask to download them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
# The helpers started here (server, services, desktop) need no display; the
# prefix's Graphics=null setting below keeps the tests off any display too.
unset DISPLAY WAYLAND_DISPLAY
# Every Wine program here runs with the address-space layout fixed, as the
# test programs do (cmake/toolchains/wine-emulator.cmake says why): a
# 64-bit Wine program whose randomly placed heap covers the shared user data
# page ends at once with status 1 and no word, and the server, the services and
# the desktop started here pass the setting on to the programs they start.
norand=()
if setarch -R true >/dev/null 2>&1; then norand=(setarch -R); fi

# The stamp names the Wine version and this script's recipe: change "r2" when
# the settings below change, so that existing prefixes are brought up to date.
version="$(wine --version 2>/dev/null) r2"
stamp="$prefix/.vantrel-prefix-ready"

if ! { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; }; then
  mkdir -p "$(dirname "$prefix")"
  (
    # Two setups at once (two CI jobs) must not build the same prefix together.
    flock 9
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
      exit 0
    fi
    echo "wine-prefix: preparing $prefix ($version)"
    log="$prefix.log"
    # A new prefix is made 64-bit; an existing one keeps its architecture.
    [ -f "$prefix/system.reg" ] || export WINEARCH=win64
    # --wait: returns when the server exits, a few seconds after the last
    # program; bounded, for a persistent server of a running test session.
    if ! { "${norand[@]}" wineboot --init && { timeout 90 wineserver --wait || true; }; } </dev/null >"$log" 2>&1; then
      echo "wine-prefix: wineboot failed, see $log" >&2
      tail -n 20 "$log" >&2
      exit 1
    fi
    # Wine's null display driver, whether or not a display is set: without it a
    # headless Wine cannot create top-level windows (message-only ones work),
    # and with a display set the tests would use (and clobber) the desktop's
    # real clipboard.  With it, hidden windows, messages between processes,
    # the clipboard and global atoms all work with no X server.
    "${norand[@]}" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
      </dev/null >>"$log" 2>&1
    # A crashing test program must end at once with a backtrace on stderr, not
    # wait for a crash dialog.
    "${norand[@]}" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >>"$log" 2>&1
    timeout 90 wineserver --wait || true
    echo "$version" >"$stamp"
    rm -f "$log"
  ) 9>"$prefix.lock"
fi

if [ "$session" = 1 ]; then
  # Exits with 2 at once when a server already runs for this prefix: fine.
  "${norand[@]}" wineserver "-p$persist" </dev/null >/dev/null 2>&1 || true
  # Start the prefix's services (services.exe, winedevice.exe ...) now, with
  # no terminal or pipe of ours.
  "${norand[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1
  if [ -n "$pidfile" ]; then
    old_pid="$(cat "$pidfile" 2>/dev/null || true)"
    if ! is_holder "$old_pid"; then
      # notepad.exe (shipped with Wine) is the holder: a plain top-level window
      # that waits.  Bounded by timeout(1) should the cleanup never run; the
      # tag on its command line lets --end-session tell it from other programs.
      setsid timeout 3h env VANTREL_TAG=vantrel-desktop-holder "${norand[@]}" wine notepad.exe \
        </dev/null >/dev/null 2>&1 &
      echo "$!" >"$pidfile"
      # Wait until the desktop process is up, so that no test starts it.
      for _ in $(seq 1 50); do
        pgrep -u "$(id -u)" -f 'explorer.exe /desktop' >/dev/null 2>&1 && break
        sleep 0.1
      done
    fi
  fi
fi
exit 0
