#!/usr/bin/env bash
# velmo diff of two 5000 x 20 tables, as whole processes: time (hyperfine)
# and peak memory (/usr/bin/time), beside its floors in the same run:
# velmo export of one of them to standard output (reading every cell, no
# comparison) and GNU diff of the same tables as tab-separated text.
#   bash bench/diff-speed.sh [BUILD_DIR]
# Cases: every record differs (as many records: paired by place), every
# record differs with one record more on one side (the longest common
# subsequence, nothing shared), and the same records in another order
# (the subsequence search does the most work).
set -euo pipefail
[[ -d ${1:-build} ]] || { echo "no build folder ${1:-build}: build the project first" >&2; exit 1; }
build=$(cd "${1:-build}" && pwd)
velmo="$build/velmo"
[[ -x $velmo ]] || { echo "missing $velmo (build the project first)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
def table(name, rows):
    with open(f"{work}/{name}.tsv", "w") as out:
        out.write("\t".join(f"Field {c}" for c in range(1, 21)) + "\n")
        for r in rows:
            out.write("\t".join(f"{r}-{c}" for c in range(1, 21)) + "\n")
table("a", [f"a{r}" for r in range(5000)])
table("b", [f"b{r}" for r in range(5000)])
table("b1", [f"b{r}" for r in range(4999)])
order = [f"a{r}" for r in range(5000)]
random.Random(1).shuffle(order)
table("shuffled", order[:4999])
PY
for t in a b b1 shuffled; do
    "$velmo" import "$work/$t.tsv" "$work/$t.pdb" --type tsv
done

cd "$work"
hyperfine -N --warmup 2 --runs 10 --style basic \
    -n "diff, every record differs" "$velmo diff a.pdb b.pdb" \
    -n "diff, every record differs, one fewer" "$velmo diff a.pdb b1.pdb" \
    -n "diff, same records shuffled" "$velmo diff a.pdb shuffled.pdb" \
    -n "floor: export of one table" "$velmo export a.pdb - --type tsv" \
    -n "floor: GNU diff of the text" "diff a.tsv b.tsv" \
    --ignore-failure 2>&1 | grep -E '^(Benchmark|  Time)'
echo
echo "peak memory (maximum resident set size):"
for pair in "a.pdb b.pdb" "a.pdb b1.pdb" "a.pdb shuffled.pdb"; do
    # shellcheck disable=SC2086
    kb=$({ /usr/bin/time -f %M "$velmo" diff $pair >/dev/null || true; } 2>&1 | tail -1)
    echo "  velmo diff $pair: $((kb / 1024)) MiB"
done
kb=$({ /usr/bin/time -f %M "$velmo" export a.pdb - --type tsv >/dev/null; } 2>&1 | tail -1)
echo "  velmo export a.pdb -: $((kb / 1024)) MiB"
