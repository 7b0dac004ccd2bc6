#!/usr/bin/env bash
# The editor's commands in the real window, as a user waits for them: on a
# fresh Xvfb with a window manager (openbox), a key sent through XTEST and
# the time to the window's next frame (its next damage), measured from
# outside by velmo_xmeasure; for a copy, the time to the clipboard owner's
# change and to the whole text fetched by another program. Beside each, a
# bare Qt window doing the same the plain Qt way (velmo_bare_commands), and
# `xclip -o` for the X transfer alone. Last, the start to the first frame,
# beside the bare windows'. Best and median of ROUNDS rounds.
#   bash bench/window.sh [ROUNDS] [BUILD_DIR...]
# More than one build folder (say, one of main before a change and one
# after) are measured in the same run, on the same display, in turn.
set -euo pipefail
rounds=${1:-7}
shift || true
builds=("$@")
((${#builds[@]})) || builds=(build)
for b in "${builds[@]}"; do
  for program in "$b/Velmo_PC" "$b/velmo"; do
    [[ -x $program ]] || { echo "missing $program (build the project first)" >&2; exit 1; }
  done
done
first=$(cd "${builds[0]}" && pwd)
measure="$first/bench/velmo_xmeasure"
bare="$first/bench/velmo_bare_commands"
for program in "$measure" "$bare"; do
  [[ -x $program ]] || {
    echo "missing $program (build the project first, with VELMO_BUILD_BENCH=ON)" >&2
    exit 1
  }
done
bash "$(dirname "$0")/../scripts/deps.sh" xvfb openbox xclip

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Tables of 5000 records of 20 fields, 20 and 199 characters a cell: the
# database, and the same as the tab-separated text another program offers.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
for name, length in (("short", 20), ("long", 199)):
    rows = [["Field%02d" % c for c in range(1, 21)]]
    rows += [[("r%04dc%02d" % (r, c)).ljust(length, "x") for c in range(1, 21)]
             for r in range(1, 5001)]
    with open("%s/%s.csv" % (work, name), "w", newline="") as out:
        out.write("".join(",".join(row) + "\r\n" for row in rows))
    if name == "short": # room for the rows added, below the 5000 records a table holds
        with open("%s/rows.csv" % work, "w", newline="") as out:
            out.write("".join(",".join(row) + "\r\n" for row in rows[:4951]))
    # Two texts that differ in every cell, pasted in turn, so that every
    # paste changes the whole table.
    for variant, text in (("a", rows[1:]), ("b", [[c.upper() for c in row] for row in rows[1:]])):
        with open("%s/%s-%s.tsv" % (work, name, variant), "w", newline="") as out:
            out.write("".join("\t".join(row) + "\r\n" for row in text))
PY
for name in short long rows; do
  "$first/velmo" import "$work/$name.csv" "$work/$name.pdb" --type 1 --yes >/dev/null
done
((rounds <= 40)) || { echo "at most 40 rounds" >&2; exit 1; }

# The editor as a user's with Palm Desktop set up (see bench/startup.sh).
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=xcb
source "$(dirname "$0")/../scripts/palm-desktop.sh"
palm_desktop_home

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
pids+=($!)
for ((i = 0; i < 100; ++i)); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

starts=0
# start PROGRAM ARGS...: runs it with a state folder of its own (no recovery
# copies of an earlier run to offer) until its window is drawn; sets $app.
start() {
  starts=$((starts + 1))
  XDG_STATE_HOME=$work/state$starts "$@" >"$work/app$starts.log" 2>&1 &
  app=$!
  pids+=("$app")
  "$measure" wait "$app"
}
stop() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }
# hold FILE: another program holds the clipboard with the file's text.
hold() {
  xclip -selection clipboard -i "$1"
  sleep 0.1
}

# summary NAME VALUES...: the best and the median, in milliseconds.
summary() {
  local name=$1
  shift
  python3 - "$name" "$@" <<'PY'
import statistics, sys
name, values = sys.argv[1], [float(v) for v in sys.argv[2:]]
print("%-58s best %7.1f ms  median %7.1f ms  (%d rounds)"
      % (name, min(values), statistics.median(values), len(values)))
PY
}

# commands LABEL ROW_KEYS... -- PROGRAM: in one window over the table of
# 20-character cells the pastes and copies, in a second one a row added each
# round (through the menu, Tools > Append Row: Delete Row's question would
# repaint the whole window as it closes), in a third the pastes and copies of
# the table of 199-character cells.
commands() {
  local label=$1
  shift
  local delete=()
  while [[ $1 != -- ]]; do
    delete+=("$1")
    shift
  done
  local program=$2 size
  for size in short long; do
    local paste=() owned=() fetched=() variant=a
    start "$program" $(table_arg "$size" "$program")
    for ((r = 0; r < rounds; ++r)); do
      hold "$work/$size-$variant.tsv"
      [[ $variant == a ]] && variant=b || variant=a
      paste+=("$("$measure" key "$app" ctrl+v)")
      read -r o f _ < <("$measure" copy "$app" ctrl+a ctrl+c)
      owned+=("$o") fetched+=("$f")
    done
    stop
    local cells="20 characters"
    [[ $size == long ]] && cells="199 characters"
    summary "$label: Ctrl+V of 5000 x 20, $cells, to the frame" "${paste[@]}"
    summary "$label: Ctrl+C of 5000 x 20, $cells, to the owner's change" "${owned[@]}"
    summary "$label: Ctrl+C of 5000 x 20, $cells, to the text fetched" "${fetched[@]}"
    if [[ $size == short ]]; then
      # Once unmeasured, so that the table is changed already: the mark's
      # own change shows at once in any case.
      local frame=() status=()
      start "$program" $(table_arg rows "$program")
      "$measure" key "$app" "${delete[@]}" >/dev/null
      for ((r = 0; r < rounds; ++r)); do
        read -r g s < <("$measure" key "$app" "${delete[@]}" --bottom 24)
        frame+=("$g") status+=("$s")
      done
      stop
      summary "$label: a row added to 4950, to the frame" "${frame[@]}"
      summary "$label: a row added to 4950, to the status bar's frame" "${status[@]}"
    fi
  done
}
# The table the program opens: the editor takes the database, the bare
# window the sizes.
table_arg() {
  local size=$1 program=$2
  if [[ $program == "$bare" ]]; then
    case $size in
      short) echo "5000 20 20" ;;
      rows) echo "4950 20 20" ;;
      *) echo "5000 20 199" ;;
    esac
  else
    echo "$work/$size.pdb"
  fi
}

for b in "${builds[@]}"; do
  editor=$(cd "$b" && pwd)/Velmo_PC
  commands "Velmo-PC ($b)" alt+t a -- "$editor"
  echo
done
commands "bare Qt window" Insert -- "$bare"
echo
for size in short long; do
  times=()
  hold "$work/$size-a.tsv"
  for ((r = 0; r < rounds; ++r)); do
    s=$(date +%s%N)
    xclip -selection clipboard -o >/dev/null
    times+=("$(( ($(date +%s%N) - s) / 1000 )).0")
  done
  # microseconds to milliseconds
  ms=()
  for t in "${times[@]}"; do ms+=("$(awk -v t="$t" 'BEGIN { print t / 1000 }')"); done
  summary "xclip -o of the $size table (the X transfer alone)" "${ms[@]}"
done
echo

# The time to the map and to the first frame at start-up, and the caption
# that frame shows: the editor, empty and with the 199-character table, beside
# the bare window (which ends itself at its first frame) and the bare
# commands' window holding a table of that size. Every round starts each in
# turn, so that a slow spell of the machine falls on all alike.
labels=() commands=()
for b in "${builds[@]}"; do
  editor=$(cd "$b" && pwd)/Velmo_PC
  labels+=("Velmo-PC ($b) empty") commands+=("$editor")
  labels+=("Velmo-PC ($b) with the 199-character table") commands+=("$editor $work/long.pdb")
done
labels+=("bare Qt window") commands+=("$first/bench/velmo_bare_window")
labels+=("bare commands, 5000 x 20 x 199") commands+=("$bare 5000 20 199")
declare -A mapped=() drawn=() caption=()
for ((r = 0; r < rounds; ++r)); do
  for ((p = 0; p < ${#commands[@]}; ++p)); do
    starts=$((starts + 1))
    # shellcheck disable=SC2086 # the command and its arguments
    read -r m d c < <(XDG_STATE_HOME=$work/state$starts "$measure" start ${commands[p]})
    mapped[$p]+=" $m" drawn[$p]+=" $d" caption[$p]=$c
  done
done
for ((p = 0; p < ${#commands[@]}; ++p)); do
  # shellcheck disable=SC2086 # the values, one a word
  summary "${labels[p]}: start to the map" ${mapped[$p]}
  # shellcheck disable=SC2086
  summary "${labels[p]}: start to the first frame" ${drawn[$p]}
  echo "${labels[p]}: the first frame's caption ${caption[$p]}"
done
# The medians to the first frame beside the bare window's.
floor=$((${#commands[@]} - 2))
for ((p = 0; p < ${#commands[@]}; ++p)); do
  # shellcheck disable=SC2086
  python3 - "${labels[p]}" "${drawn[$floor]}" ${drawn[$p]} <<'PY'
import statistics, sys
label, floor, values = sys.argv[1], sys.argv[2].split(), [float(v) for v in sys.argv[3:]]
print("%-58s %.2f x the bare Qt window's (medians to the first frame)"
      % (label + ":", statistics.median(values) / statistics.median(float(v) for v in floor)))
PY
done
