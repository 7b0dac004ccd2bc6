#!/usr/bin/env bash
# Whole-process start-up, each beside its floor, timed by hyperfine,
# interleaved, the median of many runs:
# - `velmo info` of a 5000 x 20 table of 20-character cells beside a bare
#   QtCore program that reads the same file;
# - `velmo print` of one record into a PDF beside a bare QtGui program that
#   loads one font;
# - the editor up to its first frame on an X display (a fresh Xvfb), empty
#   and with that table named on its command line (and one of 199-character
#   cells, 20 MB), beside a bare
#   QMainWindow with a QTableView of the same size. The editor starts as a
#   user's does who has Palm Desktop set up: a registry file, users.dat.
#   Last, the editor's peak memory (resident) with each table.
#   bash bench/startup.sh [BUILD_DIR] [RUNS] [BEFORE_BUILD_DIR]
# With a second build folder (say, main before a change), its programs run
# beside the first's in the same rounds, marked "before".
set -euo pipefail
for b in "${1:-build}" ${3:+"$3"}; do
  [[ -d $b ]] || { echo "no build folder $b: build the project first" >&2; exit 1; }
done
build=$(cd "${1:-build}" && pwd)
runs=${2:-30}
before=${3:+$(cd "$3" && pwd)}
velmo="$build/velmo"
bare="$build/bench/velmo_bare_reader"
editor="$build/bench/velmo_editor_window"
window="$build/bench/velmo_bare_window"
for b in "$build" ${before:+"$before"}; do
  for program in "$b/velmo" "$bare" "$b/bench/velmo_editor_window" "$window" \
    "$build/bench/velmo_bare_print"; do
    [[ -x $program ]] || { echo "missing $program (build the project first)" >&2; exit 1; }
  done
done
bash "$(dirname "$0")/../scripts/deps.sh" hyperfine xvfb

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
python3 - "$work" <<'PY'
import sys
for name, length in (("table", 20), ("long", 199)):
    with open("%s/%s.csv" % (sys.argv[1], name), "w", newline="") as out:
        out.write(",".join("Field%02d" % c for c in range(1, 21)) + "\r\n")
        for r in range(1, 5001):
            out.write(",".join(("r%04dc%02d" % (r, c)).ljust(length, "x")
                               for c in range(1, 21)) + "\r\n")
PY
"$velmo" import "$work/table.csv" "$work/table.pdb" --type 1 >/dev/null
"$velmo" import "$work/long.csv" "$work/long.pdb" --type 1 >/dev/null
[[ $("$velmo" info "$work/table.pdb") == *$'\nrecords: 5000'* ]] ||
  { echo "velmo info did not read the table" >&2; exit 1; }

# Interleaved: every round times each program once, in turn, the order
# turned from round to round, so that a slow spell of the machine falls on
# all alike. The figures are the best and the medians over all rounds; the
# ratios are those of the medians to the last program's, the floor.
#   compare NAME COMMAND ... (pairs; the floor last)
compare() {
  local names=() commands=() i
  while (($#)); do
    names+=("$1") commands+=("$2")
    shift 2
  done
  hyperfine --warmup 3 --runs 1 -N "${commands[@]}" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    local order=("${commands[@]:i % ${#commands[@]}}" "${commands[@]:0:i % ${#commands[@]}}")
    hyperfine --runs 1 -N --style none --export-json "$work/round$i.json" "${order[@]}" \
      >/dev/null 2>&1
  done
  python3 - "$work" "$runs" "${names[@]}" -- "${commands[@]}" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
cut = sys.argv.index("--")
names, commands = sys.argv[3:cut], sys.argv[cut + 1:]
times = {c: [] for c in commands}
for i in range(runs):
    for result in json.load(open("%s/round%d.json" % (work, i)))["results"]:
        times[result["command"]] += result["times"]
median = {c: statistics.median(t) * 1000 for c, t in times.items()}
for name, c in zip(names, commands):
    print("%-40s best %6.1f  median %6.1f ms over %d runs" %
          (name, min(times[c]) * 1000, median[c], len(times[c])))
for name, c in zip(names[:-1], commands[:-1]):
    print("%-40s ratio  %6.2f" % (name, median[c] / median[commands[-1]]))
PY
}

# NAME COMMAND pairs for this build and, with a second folder, the same
# command of that build, marked "before": COMMAND's "{}" stands for the
# build folder.
both() {
  local name=$1 command=$2
  pairs+=("$name" "${command//\{\}/$build}")
  [[ -n $before ]] && pairs+=("$name (before)" "${command//\{\}/$before}")
  return 0
}

pairs=()
both "velmo info" "{}/velmo info $work/table.pdb"
compare "${pairs[@]}" "bare QtCore reader" "$bare $work/table.pdb"
echo
# velmo print of one record into a file, beside QtGui and one font.
printf 'Name,City\r\nAnn,Oslo\r\n' >"$work/one.csv"
"$velmo" import "$work/one.csv" "$work/one.pdb" --type 1 >/dev/null
pairs=()
both "velmo print, one record" "{}/velmo print $work/one.pdb $work/one.pdf"
compare "${pairs[@]}" "bare QtGui with one font" "$build/bench/velmo_bare_print"
echo

# The editor's files where a user's are, in the work folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
source "$(dirname "$0")/../scripts/palm-desktop.sh"
palm_desktop_home
# -noreset: as on a desktop, where the window manager stays connected, the
# server is not set up anew after each program ends.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for ((i = 0; i < 100; ++i)); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
"$editor" || { echo "the editor did not show its window" >&2; exit 1; }

pairs=()
both "Velmo-PC to its window, empty" "{}/bench/velmo_editor_window"
both "Velmo-PC with the table" "{}/bench/velmo_editor_window $work/table.pdb"
both "Velmo-PC, 199-character table" "{}/bench/velmo_editor_window $work/long.pdb"
compare "${pairs[@]}" "bare QMainWindow + QTableView" "$window"
echo

# Peak resident memory, the median of a few runs of each.
pairs=()
both "Velmo-PC, empty" "{}/bench/velmo_editor_window"
both "Velmo-PC with the table" "{}/bench/velmo_editor_window $work/table.pdb"
both "Velmo-PC, 199-character table" "{}/bench/velmo_editor_window $work/long.pdb"
python3 - "${pairs[@]}" "bare QMainWindow + QTableView" "$window" <<'PY'
import os, shlex, statistics, subprocess, sys
args = sys.argv[1:]
for name, command in zip(args[::2], args[1::2]):
    peaks = []
    for _ in range(5):
        child = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL)
        peaks.append(os.wait4(child.pid, 0)[2].ru_maxrss / 1024)
    print("%-40s peak RSS %6.1f MB" % (name, statistics.median(peaks)))
PY
