#!/bin/sh
# Runs a test only where it has what it needs beyond the build's own; where something is
# missing it says what in one line and exits 77, which ctest counts as a skip. scripts/test
# installs everything, so with TESVARI_NO_SKIPS=1 (CI) a missing need fails the test instead.
#   needs.sh NEED... -- COMMAND [ARG...]
# A NEED is "root" (the test runs as root), "display" (an X display: DISPLAY is set, as under
# xvfb-run), a path (a file or program that must exist there: a font, /usr/sbin/sshd) or the
# name of a program on PATH.
missing=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    root) [ "$(id -u)" -eq 0 ] || missing="$missing, root" ;;
    display) [ -n "${DISPLAY:-}" ] || missing="$missing, an X display (run under xvfb-run)" ;;
    */*) [ -e "$1" ] || missing="$missing, $1" ;;
    *) command -v "$1" > /dev/null 2>&1 || missing="$missing, $1" ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && [ $# -ge 2 ] || { echo "usage: needs.sh NEED... -- COMMAND [ARG...]" >&2; exit 2; }
shift
if [ -n "$missing" ]; then
  if [ "${TESVARI_NO_SKIPS:-}" = 1 ]; then
    echo "missing: ${missing#, } (scripts/setup installs everything; TESVARI_NO_SKIPS=1 fails the test)"
    exit 1
  fi
  echo "skipped: missing ${missing#, }"
  exit 77
fi
exec "$@"
