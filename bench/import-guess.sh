#!/usr/bin/env bash
# velmo import of a 5000 x 20 csv with no type (the guess, then the reader
# it picks) beside --type csv, whole processes, by hyperfine.
#   bash bench/import-guess.sh [BUILD_DIR]
set -euo pipefail
[[ -d ${1:-build} ]] || { echo "no build folder ${1:-build}: build the project first" >&2; exit 1; }
build=$(cd "${1:-build}" && pwd)
velmo="$build/velmo"
[[ -x $velmo ]] || { echo "missing $velmo (build the project first)" >&2; exit 1; }
command -v hyperfine >/dev/null || bash "$(dirname "$0")/../scripts/deps.sh" hyperfine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/t.csv" <<'PY'
import csv, random, sys
random.seed(5)
words = ['Ann', 'Miller', 'Main Street', '42', 'Berlin', '+49 30 123456', 'ann@example.org',
         'Note', 'Velmo', 'x']
with open(sys.argv[1], 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['Field %d' % i for i in range(1, 21)])
    for r in range(5000):
        w.writerow([random.choice(words) + ' ' + str(random.randrange(1000)) for i in range(20)])
PY
hyperfine -N -w 5 -r 50 \
  -n "type csv" "$velmo import $work/t.csv $work/a.pdb --type csv" \
  -n "guessed" "$velmo import $work/t.csv $work/b.pdb"
