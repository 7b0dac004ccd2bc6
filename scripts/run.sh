#!/usr/bin/env bash
# Installs what is missing, builds Velmo-PC and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Velmo_PC
exec ./build/Velmo_PC
