#!/usr/bin/env bash
# run-fuzz.sh TARGET SCRATCH CORPUS...
# Runs a fuzz target for a fixed number of inputs ($VELMO_FUZZ_RUNS, 20000)
# from a fixed seed, so that every run tries the same inputs. New inputs and
# a crashing input go to SCRATCH, emptied first; the corpus folders are only
# read.
set -euo pipefail
target=$1
scratch=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch"
corpora=()
for dir in "$@"; do
  [ -d "$dir" ] && corpora+=("$dir")
done
exec "$target" -runs="${VELMO_FUZZ_RUNS:-20000}" -seed=1 -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" "${corpora[@]}"
