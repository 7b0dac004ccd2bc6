#!/usr/bin/env bash
# Inputs made to exhaust memory or time, each beside a valid input of the
# same type: `velmo import` under an address-space limit (ulimit -v, 2000000
# KiB unless told) and a time budget, with its time, peak memory and what it
# said. Every input is just under the 256 MiB that an import reads at most,
# but for the sparse files of 2 and 16 GiB, which every reader refuses at
# once.
#   bash bench/flood-inputs.sh [BUILD_DIR] [LIMIT_KIB] [BUDGET_S]
# A run that ends by a signal, takes longer than the budget or does not end
# with its expected status fails the script; one over 1 s or 300 MiB is
# marked "over".
set -euo pipefail
[[ -d ${1:-build} ]] || { echo "no build folder ${1:-build}: build the project first" >&2; exit 1; }
build=$(cd "${1:-build}" && pwd)
limit_kib=${2:-2000000}
budget=${3:-60}
velmo="$build/velmo"
[[ -x $velmo ]] || { echo "missing $velmo (build the project first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || bash "$(dirname "$0")/../scripts/deps.sh" time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
size = 255 << 20

def fill(name, head, piece, tail=b""):
    with open(f"{work}/{name}", "wb") as out:
        out.write(head)
        n = (size - len(head) - len(tail)) // len(piece(0))
        chunk = 1 << 16
        for start in range(0, n, chunk):
            out.write(b"".join(piece(i) for i in range(start, min(n, start + chunk))))
        out.write(tail)

# One object with millions of distinct keys.
fill("key-flood.jsonl", b'{"k0000000":""', lambda i: b',"k%07x":""' % (i + 1), b"}\n")
# Millions of records of one field.
fill("record-flood.jsonl", b"", lambda i: b'{"a":"x"}\n')
fill("record-flood.csv", b"a,b\r\n", lambda i: b"1,2\r\n")
# One line of millions of fields.
fill("field-flood.csv", b"a", lambda i: b",")
# A quote that never closes: the rest of the file, separators and line ends
# too, is one field.
fill("open-quote.csv", b'a,b\r\n1,"', lambda i: b"x,\r\n")
# Nothing but quotes: a quoted field of doubled quotes, never closed.
with open(f"{work}/quotes.csv", "wb") as out:
    out.write(b'"' * size)
# Valid: 5000 x 20, every text far longer than the 199 a cell keeps.
cell = 255 * 1024 * 1024 // (5000 * 20) - 8
with open(f"{work}/valid.jsonl", "wb") as out:
    text = b"x" * cell
    line = b"{" + b",".join(b'"F%02d":"%s"' % (c, text) for c in range(20)) + b"}\n"
    out.write(line * 5000)
with open(f"{work}/valid.csv", "wb") as out:
    out.write(b",".join(b"F%02d" % c for c in range(20)) + b"\r\n")
    out.write((b",".join([b"x" * cell] * 20) + b"\r\n") * 5000)

# The Palm Desktop settings, as velmo users reads them: the stand-in
# registry file (read up to 16 MiB and 100000 lines) and a Wine prefix's
# user.reg (up to 32 MiB), each flooded with section headers that differ
# from Palm Desktop's keys only at their end, beside a valid one of the same
# size: Palm Desktop's keys and a mass of other values.
import os
def prefix(name, text):
    home = f"{work}/{name}"
    os.makedirs(f"{home}/.wine/dosdevices")
    os.makedirs(f"{home}/.wine/drive_c/Palm/AnnF")
    os.symlink("../drive_c", f"{home}/.wine/dosdevices/c:")
    with open(f"{home}/.wine/drive_c/Palm/users.dat", "wb") as out:
        out.write(b"\x01" + b"\0" * 12 + b"\x01\0\0\0\x03Ann\x04AnnF\0")
    with open(f"{home}/.wine/user.reg", "wb") as out:
        out.write(text)
standin = (16 << 20) - 4096
head = b"Windows Registry Editor Version 5.00\r\n"
key = b"[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Cor"
line = key + b"x" * (standin // 99000 - len(key) - 3) + b"]\r\n"
with open(f"{work}/sections.reg", "wb") as out:
    out.write(head + line * ((standin - len(head)) // len(line)))
palm = (b"[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\r\n"
        b"\"Path\"=\"" + work.encode() + b"/standin\"\r\n")
value = b'"v"="' + b"x" * (standin // 99000 - 9) + b'"\r\n'
with open(f"{work}/valid.reg", "wb") as out:
    out.write(head + palm + value * ((standin - len(head) - len(palm)) // len(value)))
os.makedirs(f"{work}/standin/AnnF")
with open(f"{work}/standin/users.dat", "wb") as out:
    out.write(b"\x01" + b"\0" * 12 + b"\x01\0\0\0\x03Ann\x04AnnF\0")
userreg = (32 << 20) - 4096
head = b"WINE REGISTRY Version 2\n"
key = b"[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Cor]\n"
prefix("wine-sections", head + key * ((userreg - len(head)) // len(key)))
prefix("wine-tiny-sections", head + b"[a]\n" * ((userreg - len(head)) // 4))
palm = b'[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Core] 1\n"Path"="C:\\\\Palm"\n\n[Other] 1\n'
value = b'"v"="xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"\n'
prefix("wine-valid", head + palm + value * ((userreg - len(head) - len(palm)) // len(value)))
PY
truncate -s 16G "$work/sparse-16g.csv"
truncate -s 2G "$work/sparse-2g.csv"

printf '%-24s %8s %6s %9s %10s %5s  %s\n' input MiB status seconds "peak MiB" "" "said"
failed=0
run() { # name expected-status input options...
  local name=$1 expected=$2 input=$3
  shift 3
  local out="$work/out.pdb"
  rm -f "$out"
  local status=0
  (
    ulimit -v $((${run_limit:-0} > 0 ? ${run_limit:-0} * 1024 : limit_kib))
    exec /usr/bin/time -f "%e %M" -o "$work/time" timeout "$budget" "$velmo" import "$input" "$out" "$@"
  ) 2>"$work/said" || status=$?
  local seconds=? peak=0
  read -r seconds peak < <(tail -n 1 "$work/time") || true
  local mib=$(( $(stat -c %s "$input") >> 20 ))
  local over=""
  if [[ $seconds == ? ]] || awk "BEGIN { exit !($seconds > 1) }" || ((peak > 300 * 1024)); then
    over=over
  fi
  printf '%-24s %8s %6s %9s %10s %5s  %s\n' "$name" "$mib" "$status" "$seconds" \
    "$((peak / 1024))" "$over" "$(head -n 1 "$work/said" | head -c 90)"
  if [[ $status != "$expected" ]]; then
    echo "  expected status $expected" >&2
    failed=1
  fi
}
run "json key flood" 1 "$work/key-flood.jsonl" --type json
run "json record flood" 1 "$work/record-flood.jsonl" --type json
run "json valid" 0 "$work/valid.jsonl" --type json
run "comma record flood" 0 "$work/record-flood.csv" --type 1 --yes
run "comma field flood" 0 "$work/field-flood.csv" --type 1 --yes
run "comma valid" 0 "$work/valid.csv" --type 1
run "utf-8 comma valid" 0 "$work/valid.csv" --type 1 --encoding utf-8
run "csv record flood" 0 "$work/record-flood.csv" --type csv --yes
run "csv field flood" 0 "$work/field-flood.csv" --type csv --yes
run "csv open quote" 0 "$work/open-quote.csv" --type csv --yes
run "csv valid" 0 "$work/valid.csv" --type csv
run "csv of quotes" 0 "$work/quotes.csv" --type csv
run "comma of quotes" 0 "$work/quotes.csv" --type 1 --yes
# No type: the guess, then the reader it picks.
run "auto record flood" 0 "$work/record-flood.csv"
run "auto field flood" 0 "$work/field-flood.csv"
run "auto open quote" 0 "$work/open-quote.csv"
run "auto of quotes" 0 "$work/quotes.csv"
run "auto json record flood" 1 "$work/record-flood.jsonl"
run "auto valid" 0 "$work/valid.csv"
# Sparse files far beyond what a table can come from: refused at once.
for t in 1 2 3 4 csv tsv json auto; do
  run "type $t, 16 GiB sparse" 1 "$work/sparse-16g.csv" --type $t --yes
done
for t in 1 csv auto; do
  run "type $t, 2 GiB sparse" 1 "$work/sparse-2g.csv" --type $t --yes
done
run "utf-8 type 1, 2 GiB" 1 "$work/sparse-2g.csv" --type 1 --encoding utf-8
run_users() { # name expected-status home registry-file
  local name=$1 expected=$2 home=$3 registry=$4 input
  input=${registry:-$home/.wine/user.reg}
  local status=0
  (
    ulimit -v "$limit_kib"
    export HOME=$home VELMO_REGISTRY=${registry:-$home/none.reg}
    unset WINEPREFIX XDG_DATA_HOME
    exec /usr/bin/time -f "%e %M" -o "$work/time" timeout "$budget" "$velmo" users
  ) >/dev/null 2>"$work/said" || status=$?
  local seconds=? peak=0
  read -r seconds peak < <(tail -n 1 "$work/time") || true
  local over=""
  if [[ $seconds == ? ]] || awk "BEGIN { exit !($seconds > 1) }" || ((peak > 300 * 1024)); then
    over=over
  fi
  printf '%-24s %8s %6s %9s %10s %5s  %s\n' "$name" "$(( $(stat -c %s "$input") >> 20 ))" \
    "$status" "$seconds" "$((peak / 1024))" "$over" "$(head -n 1 "$work/said" | head -c 90)"
  if [[ $status != "$expected" ]]; then
    echo "  expected status $expected" >&2
    failed=1
  fi
}
run_users "registry sections" 0 "$work" "$work/sections.reg"
run_users "registry valid" 0 "$work" "$work/valid.reg"
run_users "user.reg sections" 0 "$work/wine-sections" ""
run_users "user.reg [a] lines" 1 "$work/wine-tiny-sections" ""
run_users "user.reg valid" 0 "$work/wine-valid" ""
# Where memory does run out, it is said, with the file, and the run fails.
run_limit=200 run "utf-8 comma, 200 MiB" 1 "$work/valid.csv" --type 1 --encoding utf-8
grep -q "valid.csv: out of memory" "$work/said" || { echo "  no out of memory line" >&2; failed=1; }
echo "address space limit ${limit_kib} KiB, time budget ${budget} s"
exit $failed
