// Coordination: the search threads and the shared transposition table.
//
// A search runs on one to four POSIX threads. Each thread owns a static slot:
// a full copy of the task's SearchContext with the slot's own pawn-structure
// cache, king-shelter cache and history tables; all threads share the
// transposition table. Slot 0 keeps the reporter callback; when its search
// ends it tells the other slots to stop. Stop requests are flags that the
// searches poll; waiting is done only by joining threads.
#ifndef CORVANE_ENGINE_COORDINATION_H
#define CORVANE_ENGINE_COORDINATION_H

#include "corvane.h"

// Kinds of a SearchTask.
constexpr int32_t TASK_BEST_MOVE = 0;    // best move for "go"
constexpr int32_t TASK_SOLUTIONS = 1;    // best move of a test-suite position
constexpr int32_t TASK_MATE = 2;         // mate search for "go mate"
constexpr int32_t TASK_MATE_PROBLEM = 3; // mate search of a test-suite mate problem

// One search job handed to the search threads.
struct SearchTask {
    int32_t kind;
    SearchContext* context;       // the context every thread copies
    int32_t mateMoves;            // n of a mate in n moves
    StagedMoveList solutions;     // solution moves of a test-suite position (moves, count)
    StagedMoveList mateSolutions; // the mating root moves the mate search leaves
    Move resultMove;              // written back by the threads (atomic_ref)
    alignas(8) uint64_t totalNodes; // nodes of all threads of the search (atomic_ref)
};

// The slots; slot i belongs to the i-th thread of every search.
extern SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
// Threads of a best-move search, always 1..MAX_SEARCH_THREADS.
extern int32_t numberOfThreads;
// The task of the running (or last) search.
extern SearchTask* currentSearchTask;

// Builds and clears sharedHashTable with the default size of the "Hash"
// option (DEFAULT_HASH_MB, 2^20 + 3 entries); marks the thread
// slots finished and attaches their caches and history tables (slot 0's
// caches also serve the evaluation-only test suites). Returns 0.
int32_t initCoordinationModule();

// Starts the threads of the task and returns without waiting: every thread
// still pending from an earlier start is stopped and joined first, then all
// slots of the search are prepared, then the threads are created, slot 0
// first. A mate search runs in slot 0 alone. A thread that cannot be
// created ends the program with status 1.
void startSearchThreads(SearchTask* task);
// The entry of a search thread; the argument is its slot.
void* searchThreadMain(void* slot);
// setTerminateFlags, and the driver stops pondering (its best move is then
// reported when the search ends).
void stopSearchThreads();
// Asks the threads of the search to stop.
void setTerminateFlags();
// "ponderhit": the threads stop pondering and keep to the time limits.
void clearPonderModeAllThreads();
// Returns when every started thread has finished and has been joined. Must
// be called without the output mutex: slot 0's last event takes it.
void waitForSearchThreads();
// startSearchThreads, then waitForSearchThreads.
void searchAndWait(SearchTask* task);
// The context of slot 0, the one that reports.
SearchContext* getMainSearchContext();
// numberOfThreads = n clamped to 1..MAX_SEARCH_THREADS. Only while no
// search thread runs.
void setNumberOfThreads(int32_t n);
// The sum of the node counts of the slots that took part in the last search.
uint64_t getTotalNodeCount();
// True while a thread of the slot has been created and not yet joined.
bool isSearchThreadPending(int32_t slot);

#endif
