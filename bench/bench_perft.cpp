// Perft speed with Google Benchmark: nodes per second through the staged
// move lists, from the start position and Kiwipete at depth 5.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/perft.h"
#include "engine/startup.h"

// Times whole perft walks of one reference position. Tables, context and history are prepared
// before the loop, so only the walk is measured.
static void benchmarkPerft(benchmark::State& state, const PerftPosition* p) {
    buildDistanceTables();
    initializeAllModules();
    std::unique_ptr<SearchContext> context(new SearchContext());
    std::vector<uint16_t> history(HISTORY_TABLE_SIZE, 0);
    setupPositionFromFen(context.get(), p->fen);
    // perft passes this pointer to the move list of every node, so the vector must outlive the
    // loop.
    context->historyTables[0] = history.data();
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = perft(context.get(), p->depth);
        benchmark::DoNotOptimize(nodes);
    }
    // Compares the last iteration's count only.
    if (nodes != p->nodes) state.SkipWithError("wrong node count");
    state.counters["nodes"] = (double)nodes;
    // kIsRate divides by the elapsed time, so the count must cover all iterations.
    state.counters["nps"] =
        benchmark::Counter((double)nodes * (double)state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(benchmarkPerft, start, &perftPositions[0])->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkPerft, kiwipete, &perftPositions[1])
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
