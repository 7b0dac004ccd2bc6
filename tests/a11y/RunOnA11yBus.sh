#!/usr/bin/env bash
# Runs a test program with Qt's accessibility switched on, as a desktop with
# a screen reader has it: a session bus of its own with the accessibility
# bus on it. Run on a display of its own (x11/RunOnOwnDisplay.sh).
set -euo pipefail
if [ -z "${VELMO_A11Y_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus is needed (scripts/deps.sh installs it)"; exit 1; }
  exec env VELMO_A11Y_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "at-spi2-core is needed (scripts/deps.sh installs it)"; exit 1; }
"$launcher" --launch-immediately &
bus=$!
# The test program's status is the script's: a launcher that has ended
# already, or ends by the signal, must not turn a pass into a failure.
trap 'kill "$bus" 2>/dev/null || true; wait "$bus" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done
status=0
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" || status=$?
exit "$status"
