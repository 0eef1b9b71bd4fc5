// Perft speed without Google Benchmark, for both builds: times perft from
// the start position and Kiwipete at depth 5 and prints nodes per second.
// Exit status 1 when a node count is wrong.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/perft.h"
#include "engine/startup.h"

int main() {
    buildDistanceTables();
    initializeAllModules();
    std::unique_ptr<SearchContext> context(new SearchContext());
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    int status = 0;
    for (const PerftPosition& p : perftPositions) {
        setupPositionFromFen(context.get(), p.fen);
        context->historyTables[0] = history.data();
        auto start = std::chrono::steady_clock::now();
        uint64_t nodes = perft(context.get(), p.depth);
        int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
        uint64_t nps = us > 0 ? nodes * UINT64_C(1000000) / (uint64_t)us : 0;
        printf("%-9s depth %" PRId32 ": %" PRIu64 " nodes in %" PRId64 " ms, %" PRIu64
               " nodes/s%s\n",
               p.name, p.depth, nodes, us / 1000, nps, nodes == p.nodes ? "" : " (WRONG COUNT)");
        if (nodes != p.nodes) status = 1;
    }
    return status;
}
