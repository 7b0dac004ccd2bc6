#!/usr/bin/env bash
# Runs a test program on an X display of its own (a fresh Xvfb on the first
# free display number), so that it meets the real X clipboard and other
# programs can reach it there.
set -euo pipefail
program=$1
shift
for tool in Xvfb xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
# The test program's status is the script's, whatever the server's end.
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
if ! read -r -t 20 number <"$work/display"; then
  cat "$work/xvfb.log"
  echo "Xvfb did not start"
  exit 1
fi
# Under the sanitizers: libxkbcommon-x11 reads X atom names with strndup past
# their end, and D-Bus and fontconfig keep memory to the end of the process.
# Both are the system's, so they are let through here and nowhere else.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/SystemLeaks.supp:print_suppressions=0"
fi
status=0
DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$program" "$@" || status=$?
exit "$status"
