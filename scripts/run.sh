#!/usr/bin/env bash
# Installs what is missing, builds Velmo-PC and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display Qt would stop the editor only after the whole build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "The editor needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set." \
    "Run this from a terminal of your desktop (or set DISPLAY)." >&2
  exit 1
fi
source scripts/jobs.sh
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs" --target Velmo_PC
exec ./build/Velmo_PC
