// A search context for tests and benchmarks: set up from a FEN text with its
// own transposition table, pawn and king-shelter caches and history tables,
// without a time limit, and with a callback that ends the search at the
// first root move of the iteration after stopDepth (so the search reports
// the result of iteration stopDepth). Also the benchmark's positions.
#ifndef CORVANE_BENCH_SEARCH_FIXTURE_H
#define CORVANE_BENCH_SEARCH_FIXTURE_H

#include <atomic>
#include <cstdlib>
#include <type_traits>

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

// ---------------------------------------------------------------- positions

struct BenchPosition {
    const char* name;
    const char* fen;
};

// All phases of the game, castling, en passant, promotions, checks, mates
// and draws.
inline const BenchPosition benchPositions[] = {
    // The perft reference positions.
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"perft3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"perft4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
    {"perft5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"perft6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    // The module self-test positions.
    {"fen2", "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11"},
    {"fen3-ep", "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1"},
    {"san1", "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1"},
    {"san2", "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1"},
    {"pawns1", "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1"},
    {"pawns2", "4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1"},
    {"pawns3", "4k3/1p6/1P6/1P6/p1P1P1P1/P7/7P/4K3 w - - 0 1"},
    {"pawns4", "4k3/1p6/1P1p4/1P4p1/p1P1P1P1/P7/7P/4K3 w - - 0 1"},
    {"kbnk", "B6k/8/8/8/8/8/8/K6N w - - 0 1"},
    {"krk", "R6k/8/6K1/8/8/8/8/8 b - - 0 1"},
    // Mates, draws and single replies.
    {"mate1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"},
    {"mate2", "4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 16"},
    {"mate3", "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1"},
    {"perpetual", "6k1/6p1/8/7Q/8/r7/q4PPP/6K1 w - - 0 1"},
    {"fifty", "8/8/8/4k3/8/8/8/3QK3 w - - 100 80"},
    {"single", "7k/8/8/8/8/8/6q1/7K w - - 0 1"},
    {"queen", "4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1"},
    {"rooks", "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1"},
    {"bishop", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1"},
    {"knights", "3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1"},
    {"stalemate", "k7/8/1Q6/8/8/8/8/7K w - - 0 1"},
    {"promotion", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1"},
    // Openings and middlegames.
    {"italian", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"},
    {"sicilian", "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9"},
    {"french-ep", "rnbqkbnr/ppp2ppp/4p3/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
    {"mated", "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3"},
    {"check", "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3"},
    {"queens-gambit", "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9"},
    {"open", "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13"},
    // Endgames.
    {"kpk", "8/8/8/8/5k2/8/4P3/4K3 w - - 0 1"},
    {"rook-ending", "8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 w - - 0 1"},
    {"queen-race", "8/P7/8/8/8/8/6kp/4K3 w - - 0 1"},
    {"minor-ending", "8/3k4/2p1b3/1pP5/1P1B4/4K3/8/8 w - - 0 1"},
    {"locked", "4k3/8/8/1p1p1p1p/1P1P1P1P/8/8/4K3 w - - 0 1"},
};

#endif
