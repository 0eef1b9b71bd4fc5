// Search: the search driver. Iterative deepening with aspiration windows
// over the legal root moves, the time rules, the stop tests and the
// late-move reduction tables; run by every search thread on its own context.
//
// Depths of the node and quiescence searches are counted in half plies
// (2 = one ply). Scores are from the side to move's point of view; a mate
// at ply p scores 30000 - p.
#ifndef CORVANE_ENGINE_SEARCH_H
#define CORVANE_ENGINE_SEARCH_H

#include "corvane.h"

// Deepest iteration, and the ply at which the node search stops deepening.
constexpr int32_t MAX_SEARCH_DEPTH = 64;

// The node and quiescence searches poll the clock whenever a thread's node
// count reaches a multiple of this; every STATISTICS_POLL_INTERVAL-th poll,
// counted over all threads and starting with the first, sends
// EVENT_STATISTICS (one statistics event per 655,360 nodes).
constexpr uint64_t CLOCK_POLL_INTERVAL = 4096;
constexpr int32_t STATISTICS_POLL_INTERVAL = 160;

// Set by "ucinewgame", by a "position" that shortens the game, by test
// suites and at the end of a mate search; the first search thread that sees
// it clears the shared table and its own caches, then clears it
// (atomic_ref, relaxed).
extern uint8_t newGameFlag;
// Clock polls of all search threads (atomic_ref, relaxed).
extern int32_t clockPollCount;

// Hands a search event to the context's callback, when it has one.
inline void sendEvent(SearchContext* context, int32_t event) {
    if (context->callback != nullptr) context->callback(event, context);
}

// Late-move reductions in half plies by [depth in plies][moves searched
// before], for PV nodes and for other nodes.
extern int32_t pvReductionTable[64][64];
extern int32_t nonPvReductionTable[64][64];

// Builds the reduction tables. Returns 0.
int32_t initSearchModule();
void initReductionTables();

// Iterative deepening on the context, up to the context's depthLimit (when
// not 0) or MAX_SEARCH_DEPTH; solutions is the solution list of a
// test-suite position or null. Returns the best root move with its score
// in bits 16-31 (NO_MOVE with -30000 when there is no legal move, or when
// the search was stopped before it scored a root move).
Move searchBestMove(SearchContext* context, StagedMoveList* solutions);

// The clock poll: the hard time limit and the node limit of the context
// (neither while pondering) and the statistics event.
void pollSearchClock(SearchContext* context);

// Every counter of the tries and successes tables becomes (v + 1) / 2.
void ageHistoryCounters(SearchContext* context);

// Registers a new best root move with its line; ignored once the search is
// stopping (state != 0).
void registerRootBestMove(SearchContext* context, Move* rootEntry, int32_t value,
                          const PrincipalVariation* childLine);

// Searches one root move (already made) with an aspiration window around
// centre that widens on every fail; returns -30000 when the move is not
// better than floor.
int32_t searchRootMoveWithAspiration(SearchContext* context, PrincipalVariation* childLine,
                                     Move* rootEntry, int32_t floor, int32_t depth,
                                     int32_t centre);

// ---------------------------------------------------------------- time rules

// Which rule sets the effective time target of an iteration, in the order
// in which they are tried.
enum TimeRule : int32_t {
    TIME_RULE_SINGLE_MOVE, // one legal root move: target / 16
    TIME_RULE_FALL,        // the score fell by more than 50: target * 4
    TIME_RULE_CHANGED,     // the best move changed: target
    TIME_RULE_UNSETTLED,   // below the reference with a wide spread: target
    TIME_RULE_EASY,        // an easy move holding its score: target / 4
    TIME_RULE_NORMAL,      // target / 2
};

struct IterationTimeInputs {
    int32_t rootMoveCount;
    int32_t score;     // the score of the best move
    int32_t fall;      // the previous iteration's score - 50
    int32_t reference; // max(previous iteration's score, score of the move last played)
    int32_t spread;    // range of the best scores seen, with the move last played
    uint8_t bestMoveChanged;
    uint8_t easyMove;
};

TimeRule getIterationTimeRule(const IterationTimeInputs* inputs);
int64_t applyTimeRule(TimeRule rule, int64_t timeTarget);

#endif
