// A search context for tests and benchmarks: set up from a FEN text with its
// own transposition table, pawn and king-shelter caches and history tables,
// without a time limit, and with a callback that ends the search at the
// first root move of the iteration after stopDepth (so the search reports
// the result of iteration stopDepth).
#ifndef CORVANE_BENCH_SEARCH_FIXTURE_H
#define CORVANE_BENCH_SEARCH_FIXTURE_H

#include <atomic>
#include <cstdlib>
#include <type_traits>

#include "bench/bench_positions.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/hash.h"
#include "engine/kingsafety.h"
#include "engine/pawnstructure.h"
#include "engine/search.h"

struct SearchFixture {
    SearchContext context; // first: the callback finds the fixture from it
    HashTable table;
    PawnStructureEntry* pawnCache;
    KingShelterEntry* kingShelterCache;
    uint16_t* history[3];
    // The search ends at the root move number stopMoveNumber of iteration
    // stopDepth + 1 (the first root move unless a test says otherwise).
    int32_t stopDepth;
    int32_t stopMoveNumber;
    int32_t events[6];       // events received, by number
    Move lastRegistered;     // bestMove at the last EVENT_NEW_PV
    int32_t lastIteration;   // iterationDepth at the last EVENT_NEW_PV
    // nodeCount when iteration d sent its first EVENT_CURRENT_MOVE (the
    // count at the end of iteration d - 1), and at EVENT_SEARCH_FINISHED.
    uint64_t iterationStartNodes[MAX_SEARCH_DEPTH + 2];
    uint64_t nodesAtFinish;
};

static_assert(std::is_standard_layout_v<SearchFixture>);

inline void searchFixtureCallback(int32_t event, SearchContext* context) {
    SearchFixture* fixture = reinterpret_cast<SearchFixture*>(context);
    if (event >= 0 && event < 6) fixture->events[event]++;
    if (event == EVENT_NEW_PV) {
        fixture->lastRegistered = context->bestMove;
        fixture->lastIteration = context->iterationDepth;
    }
    uint64_t nodes = std::atomic_ref<uint64_t>(context->nodeCount).load(std::memory_order_relaxed);
    if (event == EVENT_SEARCH_FINISHED) fixture->nodesAtFinish = nodes;
    if (event == EVENT_CURRENT_MOVE && context->currentMoveNumber == 1 &&
        context->iterationDepth <= MAX_SEARCH_DEPTH) {
        fixture->iterationStartNodes[context->iterationDepth] = nodes;
    }
    if (event == EVENT_CURRENT_MOVE && context->iterationDepth > fixture->stopDepth &&
        context->currentMoveNumber >= fixture->stopMoveNumber) {
        std::atomic_ref<uint8_t>(context->terminate).store(1, std::memory_order_relaxed);
    }
}

// Puts the context back to the start of a search of the fixture's
// position: no stop request, no limits, draw values 0.
inline void prepareSearchFixture(SearchFixture* fixture) {
    SearchContext* context = &fixture->context;
    context->ply = 0;
    context->position = context->startPosition;
    context->state = SLOT_RUNNING;
    context->terminate = 0;
    context->ponderMode = 0;
    context->timeTarget = 0;
    context->timeLimit = 0;
    context->nodeCount = 0;
    context->iterationDepth = 0;
    context->bestMove = NO_MOVE;
    for (int32_t& count : fixture->events) count = 0;
    fixture->lastRegistered = NO_MOVE;
    fixture->lastIteration = 0;
    for (uint64_t& nodes : fixture->iterationStartNodes) nodes = 0;
    fixture->nodesAtFinish = 0;
}

// A fixture for the position (null when the FEN text cannot be read), with
// a table of 2^tableBits + 3 entries (20 bits: 16 MB), cleared.
inline SearchFixture* createSearchFixture(const char* fen, int32_t stopDepth,
                                          int32_t tableBits = 20) {
    SearchFixture* fixture = new SearchFixture();
    SearchContext* context = &fixture->context;
    if (setupPositionFromFen(context, fen) != 0) {
        delete fixture;
        return nullptr;
    }
    constructHashTable(&fixture->table);
    setHashTableSize(&fixture->table, tableBits);
    resetHashTable(&fixture->table);
    fixture->pawnCache =
        static_cast<PawnStructureEntry*>(calloc(PAWN_CACHE_SIZE, sizeof(PawnStructureEntry)));
    fixture->kingShelterCache =
        static_cast<KingShelterEntry*>(calloc(KING_SHELTER_CACHE_SIZE, sizeof(KingShelterEntry)));
    // The tables as every search starts them (tries and successes at 1), so
    // that node searches can run outside a whole search too.
    for (int32_t t = 0; t < 3; t++) {
        uint16_t* table = static_cast<uint16_t*>(calloc(HISTORY_TABLE_SIZE, sizeof(uint16_t)));
        for (int32_t i = 0; t > 0 && i < HISTORY_TABLE_SIZE; i++) table[i] = 1;
        fixture->history[t] = table;
    }
    context->hashTable = &fixture->table;
    context->pawnCache = fixture->pawnCache;
    context->kingShelterCache = fixture->kingShelterCache;
    for (int32_t i = 0; i < 3; i++) context->historyTables[i] = fixture->history[i];
    context->callback = searchFixtureCallback;
    context->previousMoveValue = 0;
    fixture->stopDepth = stopDepth;
    fixture->stopMoveNumber = 1;
    prepareSearchFixture(fixture);
    return fixture;
}

inline void destroySearchFixture(SearchFixture* fixture) {
    if (fixture == nullptr) return;
    free(fixture->table.entries);
    free(fixture->pawnCache);
    free(fixture->kingShelterCache);
    for (uint16_t* table : fixture->history) free(table);
    delete fixture;
}

// Runs a best-move search on the fixture's position.
inline Move runSearchFixture(SearchFixture* fixture) {
    prepareSearchFixture(fixture);
    return searchBestMove(&fixture->context, nullptr);
}


#endif
