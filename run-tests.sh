#!/usr/bin/env bash
# Builds corvane and corvane32 (build/), the AddressSanitizer +
# UndefinedBehaviorSanitizer build (build-asan/) and the ThreadSanitizer
# build (build-tsan/), then runs every test of each with CTest. The
# portable programs (build-portable/, CORVANE_NATIVE off) are built too, and
# their search benchmark must print the same bytes as the native build's.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DCORVANE_NATIVE=OFF >/dev/null
cmake --build build-portable -j"$jobs" --target corvane corvane32 search_bench search_bench32
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=address >/dev/null
cmake --build build-asan -j"$jobs"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs"

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build && ctest --output-on-failure -j"$jobs")
bench_depth=9 # the depth of the 64- and 32-bit comparison in cmake/search.cmake
./build/search_bench "$bench_depth" > build-portable/search_bench.native 2>/dev/null
for program in search_bench search_bench32; do
  ./build-portable/"$program" "$bench_depth" > build-portable/"$program".out 2>/dev/null
  if ! cmp build-portable/search_bench.native build-portable/"$program".out; then
    echo "build-portable/$program prints other bytes than build/search_bench" >&2
    exit 1
  fi
done
(cd build-asan && ctest --output-on-failure -j"$jobs")
export TSAN_OPTIONS=halt_on_error=1
(cd build-tsan && ctest --output-on-failure -j"$jobs")
