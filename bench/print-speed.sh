#!/bin/bash
# Whole-process speed of `velmo print` for a full table (5000 records of 20
# fields of 20-character texts, about 200 pages), beside an office suite
# converting the same table from CSV to PDF when one is installed.
# Usage: bench/print-speed.sh BUILD_DIR [RUNS]
set -eu
build=$(cd "$1" && pwd)
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
    srand(18); chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    for (c = 1; c <= 20; c++) printf "%sField%02d", (c > 1 ? "," : ""), c
    printf "\r\n"
    for (r = 1; r <= 5000; r++) {
        for (c = 1; c <= 20; c++) {
            cell = ""
            for (i = 0; i < 20; i++) cell = cell substr(chars, int(rand() * 62) + 1, 1)
            printf "%s%s", (c > 1 ? "," : ""), cell
        }
        printf "\r\n"
    }
}' >"$work/table.csv"
"$build/velmo" import "$work/table.csv" "$work/table.pdb" --type 1 --yes 2>/dev/null

seconds() { # the wall time of a command, in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

for ((i = 1; i <= runs; i++)); do
    echo "velmo print:            $(seconds "$build/velmo" print "$work/table.pdb" "$work/velmo.pdf") s"
    if command -v soffice >/dev/null; then
        echo "office suite CSV to PDF: $(seconds soffice --headless \
            "-env:UserInstallation=file://$work/profile" --convert-to pdf --outdir "$work" \
            "$work/table.csv") s"
    fi
done
pages=$(pdfinfo "$work/velmo.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
echo "pages printed: ${pages:-?}"
