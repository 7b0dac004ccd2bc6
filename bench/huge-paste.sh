#!/usr/bin/env bash
# A huge clipboard in the real window: another program (xclip) holds 150 and
# 200 MiB of text, the editor takes it by Paste Cell, by Ctrl+V of one line
# and by Ctrl+V of rows; the time of each command and the peak memory of
# the process are printed. Usage: bench/huge-paste.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
[[ -x $build/tests/velmo_tests_x11 ]] ||
  { echo "missing $build/tests/velmo_tests_x11 (build the project first)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
for mib in 150 200; do
  VELMO_FLOOD_MIB=$mib bash "$here/../tests/x11/RunOnOwnDisplay.sh" "$build/tests/velmo_tests_x11" \
    --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_HugeClipboard' | grep -E 'MiB:|left out|FAILED'
done
