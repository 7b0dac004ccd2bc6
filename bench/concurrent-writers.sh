#!/usr/bin/env bash
# `velmo export` runs onto one target at the same time, each ending
# normally: the rounds after which a temporary file was left in the folder.
#   bash bench/concurrent-writers.sh [BUILD_DIR] [ROUNDS] [WRITERS]
# Runs ROUNDS rounds of two writers and ROUNDS/10 rounds of WRITERS writers
# (default 300, 50) and fails when any round left a file or a run failed.
set -euo pipefail
[[ -d ${1:-build} ]] || { echo "no build folder ${1:-build}: build the project first" >&2; exit 1; }
build=$(cd "${1:-build}" && pwd)
rounds=${2:-300}
many=${3:-50}
velmo="$build/velmo"
[[ -x $velmo ]] || { echo "missing $velmo (build the project first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Name,Town\r\nAnn,Rome\r\nBob,Oslo\r\n' >"$work/in.csv"
"$velmo" import "$work/in.csv" "$work/table.pdb" --type 1 >/dev/null
mkdir "$work/out"

failed=0
loop() { # writers rounds
  local writers=$1 n=$2 left=0 bad=0
  for ((round = 0; round < n; round++)); do
    local pids=()
    for ((w = 0; w < writers; w++)); do
      "$velmo" export "$work/table.pdb" "$work/out/table.csv" --type 1 2>>"$work/said" &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || bad=$((bad + 1)); done
    if compgen -G "$work/out/.*.tmp" >/dev/null; then
      left=$((left + 1))
      rm -f "$work"/out/.*.tmp
    fi
  done
  printf '%3d writers: %4d rounds, %4d left a temporary file, %4d runs failed\n' \
    "$writers" "$n" "$left" "$bad"
  ((left == 0 && bad == 0)) || failed=1
}
loop 2 "$rounds"
loop "$many" $((rounds / 10))
[[ -s $work/said ]] && { echo "what the runs said:"; sort "$work/said" | uniq -c | head; }
exit $failed
