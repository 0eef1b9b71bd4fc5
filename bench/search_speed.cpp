// Search speed of the search threads, for both builds: every bench position
// is searched for a fixed time with 1 and with 4 threads (nodes per second
// and their ratio), and to a fixed depth with 1 thread (the time it takes).
//
//   search_speed [milliseconds per position, default 2000] [depth, default 10]
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/search_positions.h"
#include "board/position.h"
#include "board/tools.h"
#include "engine/coordination.h"
#include "engine/hash.h"
#include "engine/search.h"
#include "engine/startup.h"

namespace {

// Stops a search once its iteration passes the depth: the event of the
// first root move of the next iteration ends it.
int32_t depthLimit;

void stopAtDepth(int32_t event, SearchContext* context) {
    if (event == EVENT_CURRENT_MOVE && context->iterationDepth > depthLimit) {
        std::atomic_ref<uint8_t>(context->terminate).store(1, std::memory_order_relaxed);
    }
}

struct Measure {
    uint64_t nodes;
    int64_t milliseconds;
    int32_t depth;
};

// One search of the position from a cleared table, as "go" starts it.
Measure searchPosition(const char* fen, int32_t threads, int64_t timeMs, int32_t depth) {
    std::unique_ptr<SearchContext> context(new SearchContext());
    std::unique_ptr<SearchTask> task(new SearchTask());
    setupPositionFromFen(context.get(), fen);
    context->timeTarget = timeMs;
    context->timeLimit = timeMs;
    context->callback = depth > 0 ? stopAtDepth : nullptr;
    depthLimit = depth;
    task->context = context.get();
    task->kind = TASK_BEST_MOVE;
    setNumberOfThreads(threads);
    std::atomic_ref<uint8_t>(newGameFlag).store(1, std::memory_order_relaxed);
    int64_t start = getTimestampMs();
    searchAndWait(task.get());
    Measure measure = {task->totalNodes, getTimestampMs() - start,
                       getMainSearchContext()->iterationDepth};
    return measure;
}

uint64_t perSecond(uint64_t nodes, int64_t milliseconds) {
    return milliseconds > 0 ? nodes * 1000 / static_cast<uint64_t>(milliseconds) : 0;
}

} // namespace

int main(int argc, char** argv) {
    int64_t timeMs = argc > 1 ? atoll(argv[1]) : 2000;
    int32_t depth = argc > 2 ? atoi(argv[2]) : 10;
    buildDistanceTables();
    initializeAllModules();
    setHashTableSizeMb(16);
    printf("%-12s %12s %12s %7s %10s\n", "position", "1 thread n/s", "4 threads n/s", "ratio",
           "depth ms");
    uint64_t nodes[2] = {0, 0};
    int64_t times[2] = {0, 0};
    int64_t depthTime = 0;
    for (const SearchBenchPosition& position : searchBenchPositions) {
        Measure one = searchPosition(position.fen, 1, timeMs, 0);
        Measure four = searchPosition(position.fen, 4, timeMs, 0);
        Measure fixed = searchPosition(position.fen, 1, 0, depth);
        nodes[0] += one.nodes;
        times[0] += one.milliseconds;
        nodes[1] += four.nodes;
        times[1] += four.milliseconds;
        depthTime += fixed.milliseconds;
        uint64_t nps1 = perSecond(one.nodes, one.milliseconds);
        uint64_t nps4 = perSecond(four.nodes, four.milliseconds);
        printf("%-12s %12" PRIu64 " %12" PRIu64 " %7.2f %10" PRId64 "\n", position.name, nps1, nps4,
               nps1 > 0 ? static_cast<double>(nps4) / static_cast<double>(nps1) : 0.0,
               fixed.milliseconds);
        fflush(stdout);
    }
    uint64_t nps1 = perSecond(nodes[0], times[0]);
    uint64_t nps4 = perSecond(nodes[1], times[1]);
    printf("%-12s %12" PRIu64 " %12" PRIu64 " %7.2f %10" PRId64 "\n", "all", nps1, nps4,
           nps1 > 0 ? static_cast<double>(nps4) / static_cast<double>(nps1) : 0.0, depthTime);
    printf("depth %d, %" PRId64 " ms per search\n", depth, timeMs);
    return 0;
}
