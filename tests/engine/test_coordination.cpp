#include <gtest/gtest.h>

#include "board/position.h"
#include "engine/coordination.h"
#include "engine/hash.h"
#include "engine/search.h"
#include "tests/support.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A task on its own context without a reporter: these tests print nothing.
// Restores the thread count afterwards.
class SearchThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ensureModulesInitialized();
        savedThreads = numberOfThreads;
        context = new SearchContext();
        task = new SearchTask();
        setupPositionFromFen(context, START_FEN);
        context->callback = nullptr;
        context->timeTarget = 0;
        context->timeLimit = 0;
        task->context = context;
        task->kind = TASK_BEST_MOVE;
    }

    void TearDown() override {
        setTerminateFlags();
        waitForSearchThreads();
        setNumberOfThreads(savedThreads);
        std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
        delete task;
        delete context;
    }

    // After a wait: no thread pending, the first count slots finished, and
    // the total the sum of their node counts.
    void expectAllJoined(int32_t count) {
        uint64_t sum = 0;
        for (int32_t i = 0; i < MAX_SEARCH_THREADS; i++) {
            EXPECT_FALSE(isSearchThreadPending(i)) << "slot " << i;
        }
        for (int32_t i = 0; i < count; i++) {
            EXPECT_EQ(searchThreadContexts[i].state, SLOT_FINISHED) << "slot " << i;
            sum += searchThreadContexts[i].nodeCount;
        }
        EXPECT_EQ(task->totalNodes, sum);
        EXPECT_EQ(getTotalNodeCount(), sum);
    }

    int32_t savedThreads = 1;
    SearchContext* context = nullptr;
    SearchTask* task = nullptr;
};

} // namespace

TEST_F(SearchThreads, SetNumberOfThreadsClamps) {
    struct Case {
        int32_t n, expected;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {4, 4}, {7, 4}};
    for (const Case& c : cases) {
        setNumberOfThreads(c.n);
        EXPECT_EQ(numberOfThreads, c.expected) << c.n;
    }
}

TEST_F(SearchThreads, HundredStartsAndStopsOfFourThreads) {
    setNumberOfThreads(4);
    for (int32_t run = 0; run < 100; run++) {
        startSearchThreads(task);
        if (run % 3 == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(run % 5));
        }
        setTerminateFlags();
        waitForSearchThreads();
        expectAllJoined(4);
        // A thread stopped before it scored a root move returns NO_MOVE.
        Move result = std::atomic_ref<Move>(task->resultMove).load(std::memory_order_relaxed);
        EXPECT_TRUE(isSameMove(result, NO_MOVE) || isLegalMove(&context->position, result & 0xffffu))
            << "run " << run;
        // Every slot searched the task's position with its own tables.
        for (int32_t i = 0; i < 4; i++) {
            const SearchContext& slot = searchThreadContexts[i];
            EXPECT_EQ(slot.threadIndex, i);
            EXPECT_EQ(slot.startPosition.hashValue, context->position.hashValue);
            EXPECT_EQ(slot.hashTable, &sharedHashTable);
            EXPECT_EQ(slot.callback, nullptr);
            for (int32_t j = 0; j < i; j++) {
                EXPECT_NE(slot.pawnCache, searchThreadContexts[j].pawnCache);
                EXPECT_NE(slot.kingShelterCache, searchThreadContexts[j].kingShelterCache);
                EXPECT_NE(slot.historyTables[0], searchThreadContexts[j].historyTables[0]);
            }
        }
    }
}

// A start joins the threads of the previous start, finished or not.
TEST_F(SearchThreads, StartJoinsThePreviousStart) {
    setNumberOfThreads(3);
    for (int32_t run = 0; run < 20; run++) {
        startSearchThreads(task);
    }
    setTerminateFlags();
    waitForSearchThreads();
    expectAllJoined(3);
    // A search that ends by itself is joined by the wait alone: mate in one
    // (the time limit only guards against a search that does not see it).
    setupPositionFromFen(context, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    context->timeTarget = 10000;
    context->timeLimit = 10000;
    searchAndWait(task);
    expectAllJoined(3);
}

TEST_F(SearchThreads, MateSearchRunsInSlotZeroOnly) {
    setNumberOfThreads(4);
    startSearchThreads(task);
    setTerminateFlags();
    waitForSearchThreads();
    // Marks in the slots that a mate search must leave alone.
    for (int32_t i = 1; i < 4; i++) {
        searchThreadContexts[i].nodeCount = 1000000 + i;
        searchThreadContexts[i].threadIndex = 10 + i;
    }
    std::atomic_ref<uint8_t>(newGameFlag).store(0, std::memory_order_relaxed);
    setupPositionFromFen(context, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    task->kind = TASK_MATE;
    task->mateMoves = 1;
    searchAndWait(task);
    EXPECT_EQ(searchThreadContexts[0].state, SLOT_FINISHED);
    for (int32_t i = 1; i < 4; i++) {
        EXPECT_EQ(searchThreadContexts[i].nodeCount, static_cast<uint64_t>(1000000 + i));
        EXPECT_EQ(searchThreadContexts[i].threadIndex, 10 + i);
    }
    EXPECT_EQ(task->totalNodes, searchThreadContexts[0].nodeCount);
    EXPECT_EQ(getTotalNodeCount(), searchThreadContexts[0].nodeCount);
    // The next best-move search starts with a cleared table.
    EXPECT_EQ(newGameFlag, 1);
    // A best-move search after it uses all four slots again.
    task->kind = TASK_BEST_MOVE;
    setupPositionFromFen(context, START_FEN);
    startSearchThreads(task);
    setTerminateFlags();
    waitForSearchThreads();
    expectAllJoined(4);
}

TEST_F(SearchThreads, PonderModeAndStopFlagsReachEveryThread) {
    setNumberOfThreads(4);
    context->ponderMode = 1;
    startSearchThreads(task);
    clearPonderModeAllThreads();
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(std::atomic_ref<uint8_t>(searchThreadContexts[i].ponderMode)
                      .load(std::memory_order_relaxed),
                  0);
    }
    setTerminateFlags();
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(std::atomic_ref<uint8_t>(searchThreadContexts[i].terminate)
                      .load(std::memory_order_relaxed),
                  1);
    }
    waitForSearchThreads();
    expectAllJoined(4);
    EXPECT_EQ(getMainSearchContext(), &searchThreadContexts[0]);
}

// "go nodes N": the search ends at the first clock poll at which all threads
// together have searched N nodes, at most one poll interval per thread
// later; not while pondering, and at the next poll after "ponderhit".
TEST_F(SearchThreads, NodeLimitOverAllThreads) {
    const uint64_t limit = 30000;
    for (int32_t threads : {1, 4}) {
        setNumberOfThreads(threads);
        const uint64_t mostNodes = limit + static_cast<uint64_t>(threads) * (CLOCK_POLL_INTERVAL + 100);
        context->nodeLimit = limit;
        context->ponderMode = 0;
        searchAndWait(task);
        EXPECT_GE(task->totalNodes, limit) << threads;
        EXPECT_LE(task->totalNodes, mostNodes) << threads;
        EXPECT_LT(searchThreadContexts[0].iterationDepth, MAX_SEARCH_DEPTH);

        // Pondering, the search passes the limit.
        context->ponderMode = 1;
        startSearchThreads(task);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (getTotalNodeCount() <= mostNodes && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GT(getTotalNodeCount(), mostNodes) << threads;
        clearPonderModeAllThreads();
        waitForSearchThreads();
        EXPECT_GE(task->totalNodes, limit);
    }
}
