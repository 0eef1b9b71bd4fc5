// Evaluation speed for both builds, without Google Benchmark: the time of
// the evaluation's start-up tables, and nanoseconds per evaluatePosition
// over the positions of the depth-3 walk from the perft reference
// positions, with warm caches (a second pass over the same positions) and
// with cold ones (the three cache entries a call reads emptied before it,
// which is what a reset cache gives; the emptying is timed with it).
// The optional argument is the number of timed passes of each kind
// (default 5); with 1 the program makes a short, repeatable run for
// instruction counts under callgrind.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/engine/evaluation_support.h"

namespace {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Best of several passes over the positions, in ns per call (the machine
// may be busy with other work).
template <typename Pass> double bestPerCall(std::vector<Position>& positions, int32_t passes, Pass pass) {
    double best = 1e30;
    for (int32_t round = 0; round < passes; round++) {
        int64_t start = nowNs();
        int64_t sum = 0;
        for (Position& position : positions) sum += pass(&position);
        double perCall = (double)(nowNs() - start) / (double)positions.size();
        if (perCall < best) best = perCall;
        if (sum == INT64_MIN) std::printf("-");   // keeps the calls alive
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int32_t passes = argc > 1 ? atoi(argv[1]) : 5;
    if (passes < 1) {
        std::fprintf(stderr, "usage: %s [timed passes, at least 1]\n", argv[0]);
        return 2;
    }
    int64_t start = nowNs();
    evaltest::initializeModules();
    int64_t startUp = nowNs() - start;
    start = nowNs();
    initEvaluationModule();
    int64_t evaluationInit = nowNs() - start;
    std::printf("start-up of all modules: %.1f ms; initEvaluationModule: %.1f ms\n", startUp / 1e6,
                evaluationInit / 1e6);

    evaltest::Caches caches;
    std::unique_ptr<SearchContext> context(new SearchContext());
    double warmTotal = 0, coldTotal = 0;
    int64_t total = 0;
    for (const evaltest::ReferencePosition& reference : evaltest::referencePositions) {
        std::vector<Position> positions;
        setupPositionFromFen(context.get(), reference.fen);
        auto collect = [&](Position* position) { positions.push_back(*position); };
        evaltest::walkPositions(context.get(), 3, collect);

        auto warmPass = [&](Position* position) {
            EvaluationState state;
            return (int64_t)evaluatePosition(position, &state, caches.pawn.get(), caches.shelter.get());
        };
        auto coldPass = [&](Position* position) {
            caches.forget(position);
            EvaluationState state;
            return (int64_t)evaluatePosition(position, &state, caches.pawn.get(), caches.shelter.get());
        };
        caches.reset();
        bestPerCall(positions, 1, warmPass);   // fills the caches
        double warm = bestPerCall(positions, passes, warmPass);
        double cold = bestPerCall(positions, passes, coldPass);
        std::printf("%-10s %7zu positions: warm %6.1f ns, cold %6.1f ns per call\n", reference.name,
                    positions.size(), warm, cold);
        warmTotal += warm * (double)positions.size();
        coldTotal += cold * (double)positions.size();
        total += (int64_t)positions.size();
    }
    std::printf("all        %7" PRId64 " positions: warm %6.1f ns, cold %6.1f ns per call\n", total,
                warmTotal / (double)total, coldTotal / (double)total);
    return 0;
}
