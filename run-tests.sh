#!/usr/bin/env bash
# Builds corvane and corvane32 (build/) and the sanitizer build
# (build-asan/: AddressSanitizer + UndefinedBehaviorSanitizer), then runs
# every test of both with CTest.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=address >/dev/null
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build && ctest --output-on-failure -j"$jobs")
(cd build-asan && ctest --output-on-failure -j"$jobs")
