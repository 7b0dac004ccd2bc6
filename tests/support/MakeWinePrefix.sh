#!/usr/bin/env bash
# The Wine prefix that the tests needing Wine share: made once by wineboot
# (many seconds), from which each test makes its own in a moment; removed
# again with "done". Without Wine nothing is made and those tests skip.
#   bash MakeWinePrefix.sh make|done DIR
set -euo pipefail
what=$1 dir=$2
export WINEPREFIX="$dir" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then
  echo "Wine is not installed: the tests that need it skip"
  exit 0
fi
if [[ -d $dir ]]; then
  timeout 60 wineserver -k 2>/dev/null || true
  # Some builds of Wine keep the server's folder under a name the prefix
  # records; it is left behind once the server has ended.
  name=$(cat "$dir/wineserver" 2>/dev/null || true)
  [[ $name == wine-* && $name != */* ]] && rm -rf "${TMPDIR:-/tmp}/$name"
  rm -rf "$dir" "$dir.log"
fi
[[ $what == done ]] && exit 0
if ! timeout 300 wineboot --init </dev/null >"$dir.log" 2>&1; then
  cat "$dir.log"
  timeout 60 wineserver -k 2>/dev/null || true
  rm -rf "$dir"
  exit 1
fi
timeout 60 wineserver -w
