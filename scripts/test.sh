#!/usr/bin/env bash
# Installs what is missing, builds Velmo-PC and runs every test: the normal
# build, the same tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzz target for a fixed number of
# inputs from a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
# Everything, the Windows tests' packages too, so that a user without root
# learns the whole list at once.
bash scripts/deps.sh --all
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Any report of either sanitizer ends the test that made it, as a failure.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_WERROR=ON \
  -DVELMO_SANITIZE=ON -DVELMO_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_WERROR=ON -DVELMO_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target fuzz_all
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"

# The Windows backends, cross-built and run under Wine.
bash scripts/test-windows.sh
