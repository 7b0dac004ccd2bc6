#!/usr/bin/env bash
# Cross-builds the Windows backends of the platform layers with MinGW-w64
# (build-win/) and runs their contract tests under Wine, in a Wine prefix of
# its own in a temporary folder that is removed afterwards. Needs no display
# and no input.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/jobs.sh
bash scripts/deps.sh --windows

cmake -S win -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_WERROR=ON
cmake --build build-win -j"$jobs"

# A fresh 64-bit prefix: no display (no DISPLAY, no Mono or Gecko prompts,
# no menu entries), no debug chatter, and the ANSI code page 1252 that the
# contract's code page 1252 texts assume.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/velmo-wine.XXXXXX")
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
if ! wineboot --init </dev/null >build-win/wineboot.log 2>&1; then
  cat build-win/wineboot.log
  exit 1
fi
wineserver -w

ctest --test-dir build-win -L wine --output-on-failure </dev/null
