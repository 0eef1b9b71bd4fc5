// Coordination: the search threads and the shared transposition table.
#include "engine/coordination.h"

#include "board/movegeneration.h"
#include "board/tools.h"
#include "engine/hash.h"
#include "engine/kingsafety.h"
#include "engine/matesearch.h"
#include "engine/pawnstructure.h"
#include "engine/search.h"
#include "engine/uci.h"

#include <cstdlib>
#include <pthread.h>

namespace {

constexpr int32_t HISTORY_TABLES_PER_SLOT = 3;

// The thread of a slot; joinPending while it has been created and not joined.
struct SearchThread {
    pthread_t handle;
    bool joinPending;
};

// Per-slot tables: static and plain, so that nothing is allocated when a
// search starts and nothing needs destroying when the process ends while
// threads still run.
PawnStructureEntry slotPawnCaches[MAX_SEARCH_THREADS][PAWN_CACHE_SIZE];
KingShelterEntry slotKingShelterCaches[MAX_SEARCH_THREADS][KING_SHELTER_CACHE_SIZE];
uint16_t slotHistoryTables[MAX_SEARCH_THREADS][HISTORY_TABLES_PER_SLOT][HISTORY_TABLE_SIZE];

SearchThread searchThreads[MAX_SEARCH_THREADS];

// Slots of the last start: numberOfThreads, or 1 for a mate search. Written
// only while no search thread runs.
int32_t activeThreadCount;

bool isMateTask(const SearchTask* task) {
    return task->kind == TASK_MATE || task->kind == TASK_MATE_PROBLEM;
}

void setTerminate(SearchContext* slot, uint8_t value) {
    storeRelaxed<uint8_t>(slot->terminate, value);
}

void joinSearchThread(int32_t i) {
    if (searchThreads[i].joinPending) {
        pthread_join(searchThreads[i].handle, nullptr);
        searchThreads[i].joinPending = false;
    }
}

// Points the slot's context at the slot's own caches and history tables.
void attachSlotTables(int32_t i) {
    SearchContext* slot = &searchThreadContexts[i];
    slot->pawnCache = slotPawnCaches[i];
    slot->kingShelterCache = slotKingShelterCaches[i];
    for (int32_t t = 0; t < HISTORY_TABLES_PER_SLOT; t++) {
        slot->historyTables[t] = slotHistoryTables[i][t];
    }
}

// Copies the task's context into the slot and attaches the slot's own tables.
void prepareSlot(int32_t i, const SearchTask* task) {
    SearchContext* slot = &searchThreadContexts[i];
    *slot = *task->context;
    slot->state = SLOT_STOPPING;
    attachSlotTables(i);
    slot->threadIndex = i;
    slot->terminate = 0;
    slot->hashTable = &sharedHashTable;
    if (i != 0) {
        slot->callback = nullptr;
    }
}

} // namespace

SearchContext searchThreadContexts[MAX_SEARCH_THREADS];
int32_t numberOfThreads = 1;
SearchTask* currentSearchTask;

int32_t initCoordinationModule() {
    constructHashTable(&sharedHashTable);
    setHashTableSize(&sharedHashTable, getHashTableBitsForMb(DEFAULT_HASH_MB));
    resetHashTable(&sharedHashTable);
    for (int32_t i = 0; i < MAX_SEARCH_THREADS; i++) {
        searchThreadContexts[i].state = SLOT_FINISHED;
        attachSlotTables(i); // the slot's caches serve evaluations outside a search too
    }
    numberOfThreads = 1;
    activeThreadCount = 0;
    return 0;
}

void startSearchThreads(SearchTask* task) {
    // A slot is never reused while its previous thread runs.
    for (int32_t i = 0; i < MAX_SEARCH_THREADS; i++) {
        setTerminate(&searchThreadContexts[i], 1);
    }
    for (int32_t i = 0; i < MAX_SEARCH_THREADS; i++) {
        joinSearchThread(i);
    }
    // "hashfull" counts from the start of each search.
    storeRelaxed<uint64_t>(sharedHashTable.usedCount, 0);
    if (isMateTask(task)) {
        // Two mate searches would reset the shared table and append to the
        // one result list at the same time.
        activeThreadCount = 1;
    } else {
        activeThreadCount = numberOfThreads;
    }
    currentSearchTask = task;
    // Every slot is ready before the first thread runs, so slot 0's stop
    // request at its end cannot be undone by a later preparation.
    for (int32_t i = 0; i < activeThreadCount; i++) {
        prepareSlot(i, task);
    }
    for (int32_t i = 0; i < activeThreadCount; i++) {
        if (pthread_create(&searchThreads[i].handle, nullptr, searchThreadMain,
                           &searchThreadContexts[i]) != 0) {
            printOrLog("### Search thread could not be started. ###\n");
            exit(1);
        }
        searchThreads[i].joinPending = true;
    }
}

void* searchThreadMain(void* argument) {
    SearchContext* slot = static_cast<SearchContext*>(argument);
    SearchTask* task = currentSearchTask;
    slot->state = SLOT_RUNNING;
    switch (task->kind) {
    case TASK_BEST_MOVE:
    case TASK_SOLUTIONS: {
        Move best = searchBestMove(slot, task->kind == TASK_SOLUTIONS ? &task->solutions : nullptr);
        storeRelaxed<Move>(task->resultMove, best);
        break;
    }
    case TASK_MATE:
    case TASK_MATE_PROBLEM:
        runMateSearch(slot, &task->mateSolutions, task->mateMoves);
        break;
    default:
        break;
    }
    storeRelaxed<uint64_t>(task->totalNodes, getTotalNodeCount());
    slot->state = SLOT_FINISHED;
    if (slot->threadIndex == 0) {
        for (int32_t i = 1; i < activeThreadCount; i++) {
            setTerminate(&searchThreadContexts[i], 1);
        }
    }
    return nullptr;
}

void setTerminateFlags() {
    for (int32_t i = 0; i < numberOfThreads; i++) {
        setTerminate(&searchThreadContexts[i], 1);
    }
}

void stopSearchThreads() {
    setTerminateFlags();
    engineStatus.pondering = 0;
    engineStatus.analysing = 0;
}

void clearPonderModeAllThreads() {
    for (int32_t i = 0; i < numberOfThreads; i++) {
        storeRelaxed<uint8_t>(searchThreadContexts[i].ponderMode, 0);
    }
}

void waitForSearchThreads() {
    for (int32_t i = 0; i < MAX_SEARCH_THREADS; i++) {
        joinSearchThread(i);
    }
}

void searchAndWait(SearchTask* task) {
    startSearchThreads(task);
    waitForSearchThreads();
}

SearchContext* getMainSearchContext() {
    return &searchThreadContexts[0];
}

void setNumberOfThreads(int32_t n) {
    numberOfThreads = n < 1 ? 1 : n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : n;
}

uint64_t getTotalNodeCount() {
    uint64_t total = 0;
    for (int32_t i = 0; i < activeThreadCount; i++) {
        total += loadRelaxed(searchThreadContexts[i].nodeCount);
    }
    return total;
}

bool isSearchThreadPending(int32_t slot) {
    return searchThreads[slot].joinPending;
}
