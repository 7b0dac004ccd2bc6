#!/bin/bash
# Whole-process speed of `velmo print` for a full table (5000 records of 20
# fields, about 200 pages), beside an office suite converting the same table
# from CSV to PDF when one is installed; on all cores and held to one core
# (taskset -c 0), the best of RUNS each. Cells are 20 characters long, and
# 199 for a second velmo print of the same pages, which cuts them.
# Usage: bench/print-speed.sh [BUILD_DIR] [RUNS]
set -eu
[[ -d ${1:-build} ]] || { echo "no build folder ${1:-build}: build the project first" >&2; exit 1; }
build=$(cd "${1:-build}" && pwd)
[[ -x $build/velmo ]] || { echo "missing $build/velmo (build the project first)" >&2; exit 1; }
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

table() { # table LENGTH: a full table of random letters and digits, as CSV
    awk -v length_="$1" 'BEGIN {
        srand(18); chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        for (c = 1; c <= 20; c++) printf "%sField%02d", (c > 1 ? "," : ""), c
        printf "\r\n"
        for (r = 1; r <= 5000; r++) {
            for (c = 1; c <= 20; c++) {
                cell = ""
                for (i = 0; i < length_; i++) cell = cell substr(chars, int(rand() * 62) + 1, 1)
                printf "%s%s", (c > 1 ? "," : ""), cell
            }
            printf "\r\n"
        }
    }'
}
table 20 >"$work/table.csv"
table 199 >"$work/long.csv"
"$build/velmo" import "$work/table.csv" "$work/table.pdb" --type 1 --yes 2>/dev/null
"$build/velmo" import "$work/long.csv" "$work/long.pdb" --type 1 --yes 2>/dev/null

best() { # best RUNS COMMAND...: the least wall time and the least CPU time (user and
    # system, its children's included) of the command, in seconds
    local n=$1 wall="" cpu="" t
    shift
    for ((i = 1; i <= n; i++)); do
        /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
        read -r t <"$work/time"
        wall=$(awk -v a="$wall" -v t="$t" 'BEGIN { split(t, f, " "); b = f[1]
            print (a == "" || b < a) ? b : a }')
        cpu=$(awk -v a="$cpu" -v t="$t" 'BEGIN { split(t, f, " "); b = f[2] + f[3]
            print (a == "" || b < a) ? b : a }')
    done
    echo "$wall $cpu"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

office=(soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf
        --outdir "$work/office" "$work/table.csv")
have_office=false
if command -v soffice >/dev/null; then
    have_office=true
    "${office[@]}" >/dev/null 2>&1 # the profile is made once, outside the times
fi

# On a machine shared with other work a core is rarely free for the whole
# run, so the CPU times are given beside the wall times.
for cores in "all cores" "one core"; do
    pin=()
    [ "$cores" = "one core" ] && pin=(taskset -c 0)
    read -r v vc < <(best "$runs" "${pin[@]}" "$build/velmo" print "$work/table.pdb" "$work/velmo.pdf")
    read -r l lc < <(best "$runs" "${pin[@]}" "$build/velmo" print "$work/long.pdb" "$work/long.pdf")
    echo "$cores: velmo print $v s (CPU $vc s); with 199-character cells $l s (CPU $lc s," \
        "$(ratio "$lc" "$vc")x)"
    if $have_office; then
        read -r o oc < <(best "$runs" "${pin[@]}" "${office[@]}")
        echo "$cores: office suite CSV to PDF $o s (CPU $oc s);" \
            "velmo print is $(ratio "$v" "$o")x (CPU $(ratio "$vc" "$oc")x)"
    fi
done
pages=$(pdfinfo "$work/velmo.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
echo "pages printed: ${pages:-?}; PDF $(stat -c %s "$work/velmo.pdf") bytes," \
    "with 199-character cells $(stat -c %s "$work/long.pdf") bytes"
