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
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
if ! read -r -t 20 number <"$work/display"; then
  cat "$work/xvfb.log"
  echo "Xvfb did not start"
  exit 1
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$program" "$@"
