#!/usr/bin/env bash
# Builds corvane and corvane32 (build/), the AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/) and the ThreadSanitizer
# build (build-tsan/), then runs every test of each with CTest.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=address >/dev/null
cmake --build build-asan -j"$jobs"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs"

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build && ctest --output-on-failure -j"$jobs")
(cd build-asan && ctest --output-on-failure -j"$jobs")
export TSAN_OPTIONS=halt_on_error=1
(cd build-tsan && ctest --output-on-failure -j"$jobs")
