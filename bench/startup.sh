#!/usr/bin/env bash
# Whole-process start-up of `velmo info` beside a bare QtCore program that
# reads the same file: a 5000 x 20 table of 20-character cells, both timed
# by hyperfine, interleaved, the median of many runs.
#   bash bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-30}
velmo="$build/velmo"
bare="$build/bench/velmo_bare_reader"
for program in "$velmo" "$bare"; do
  [[ -x $program ]] || { echo "missing $program (build the project first)" >&2; exit 1; }
done
bash "$(dirname "$0")/../scripts/deps.sh" hyperfine

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/table.csv" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write(",".join("Field%02d" % c for c in range(1, 21)) + "\r\n")
    for r in range(1, 5001):
        out.write(",".join(("r%04dc%02d" % (r, c)).ljust(20, "x") for c in range(1, 21)) + "\r\n")
PY
"$velmo" import "$work/table.csv" "$work/table.pdb" --type 1 >/dev/null
[[ $("$velmo" info "$work/table.pdb") == *$'\nrecords: 5000'* ]] ||
  { echo "velmo info did not read the table" >&2; exit 1; }

# Interleaved: every round times each program once, in turn, the order
# swapped from round to round, so that a slow spell of the machine falls on
# both alike. The figures are the medians over all rounds.
hyperfine --warmup 3 --runs 1 -N "$velmo info $work/table.pdb" "$bare $work/table.pdb" >/dev/null
for ((i = 0; i < runs; ++i)); do
  first="$velmo info $work/table.pdb" second="$bare $work/table.pdb"
  if ((i % 2)); then
    t=$first first=$second second=$t
  fi
  hyperfine --runs 1 -N --style none --export-json "$work/round$i.json" "$first" "$second" \
    >/dev/null 2>&1
done
python3 - "$work" "$runs" "$velmo" <<'PY'
import json, statistics, sys
work, runs, velmo = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = {"velmo info": [], "bare QtCore reader": []}
for i in range(runs):
    for result in json.load(open("%s/round%d.json" % (work, i)))["results"]:
        name = "velmo info" if result["command"].startswith(velmo) else "bare QtCore reader"
        times[name] += result["times"]
median = {name: statistics.median(t) * 1000 for name, t in times.items()}
for name, ms in median.items():
    print("%-20s median %6.1f ms over %d runs" % (name, ms, len(times[name])))
print("ratio                %6.2f" % (median["velmo info"] / median["bare QtCore reader"]))
PY
