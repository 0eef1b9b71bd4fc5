// The search benchmark: every benchmark position from a cleared table to
// one fixed depth (the first argument, default BENCH_DEPTH), one thread, a
// 16 MB table. Standard output: per position its best move, score and
// nodes, then the node total and a signature over those lines and the
// reduction tables, the same in both builds. Timing goes to standard error.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/search_fixture.h"
#include "board/io.h"
#include "board/tools.h"
#include "engine/startup.h"

namespace {

constexpr int32_t BENCH_DEPTH = 12;

// FNV-1a over bytes.
uint64_t addToSignature(uint64_t signature, const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) {
        signature ^= bytes[i];
        signature *= 0x100000001b3ULL;
    }
    return signature;
}

uint64_t addTableToSignature(uint64_t signature, const int32_t table[64][64]) {
    for (int32_t i = 0; i < 64; i++) {
        for (int32_t j = 0; j < 64; j++) {
            int32_t value = table[i][j];
            signature = addToSignature(signature, &value, sizeof value);
        }
    }
    return signature;
}

} // namespace

int main(int argc, char** argv) {
    int32_t depth = argc > 1 ? atoi(argv[1]) : BENCH_DEPTH;
    if (depth < 1 || depth > MAX_SEARCH_DEPTH) {
        fprintf(stderr, "usage: %s [depth 1..%d]\n", argv[0], MAX_SEARCH_DEPTH);
        return 2;
    }
    buildDistanceTables();
    initializeAllModules();

    uint64_t signature = 0xcbf29ce484222325ULL;
    signature = addTableToSignature(signature, pvReductionTable);
    signature = addTableToSignature(signature, nonPvReductionTable);
    uint64_t totalNodes = 0;
    int64_t totalMs = 0;
    for (const BenchPosition& p : benchPositions) {
        SearchFixture* fixture = createSearchFixture(p.fen, depth);
        if (fixture == nullptr) {
            fprintf(stderr, "bad position %s\n", p.name);
            return 1;
        }
        int64_t start = getTimestampMs();
        Move best = runSearchFixture(fixture);
        int64_t ms = getTimestampMs() - start;
        uint64_t nodes = fixture->context.nodeCount;
        char move[MOVE_TEXT_SIZE];
        moveToText(best, move);
        char line[256];
        snprintf(line, sizeof line, "%-14s %-6s %6d %12" PRIu64 "\n", p.name,
                 isSameMove(best, NO_MOVE) ? "none" : move, getMoveValue(best), nodes);
        fputs(line, stdout);
        signature = addToSignature(signature, line, strlen(line));
        fprintf(stderr, "%-14s %8" PRId64 " ms\n", p.name, ms);
        totalNodes += nodes;
        totalMs += ms;
        destroySearchFixture(fixture);
    }
    printf("nodes %" PRIu64 " signature %016" PRIx64 "\n", totalNodes, signature);
    fprintf(stderr, "depth %d: %" PRIu64 " nodes in %" PRId64 " ms, %" PRIu64 " nodes/s\n", depth,
            totalNodes, totalMs, totalMs > 0 ? totalNodes * 1000 / (uint64_t)totalMs : 0);
    return 0;
}
