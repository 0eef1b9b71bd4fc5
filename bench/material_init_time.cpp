// Start-up time, for both builds: times the whole module initialisation once
// and the material scale table's build on its own, and prints milliseconds.

#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "engine/material.h"
#include "engine/startup.h"

namespace {

int64_t elapsedMicroseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main() {
    auto start = std::chrono::steady_clock::now();
    buildDistanceTables();
    initializeAllModules();
    int64_t startup = elapsedMicroseconds(start);
    printf("start-up (distance tables and every module): %.2f ms\n", (double)startup / 1000.0);

    const int32_t runs = 20;
    int64_t fastest = INT64_MAX, total = 0;
    for (int32_t i = 0; i < runs; i++) {
        start = std::chrono::steady_clock::now();
        initMaterialScaleTable();
        int64_t us = elapsedMicroseconds(start);
        total += us;
        if (us < fastest) fastest = us;
    }
    printf("material scale table: %.2f ms fastest, %.2f ms mean of %" PRId32 " builds\n",
           (double)fastest / 1000.0, (double)total / 1000.0 / runs, runs);
    return 0;
}
