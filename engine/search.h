// Search: iterative deepening, the node search, the selective rules and the
// quiescence search, run by every search thread on its own context.
#ifndef CORVANE_ENGINE_SEARCH_H
#define CORVANE_ENGINE_SEARCH_H

#include "corvane.h"

// Set by "ucinewgame", by a "position" that shortens the game and by test
// suites; the first search thread that sees it clears the shared table and
// its own caches, then clears it (atomic_ref, relaxed).
extern uint8_t newGameFlag;

// Builds the late-move reduction tables. Returns 0.
int32_t initSearchModule();

// Iterative deepening on the context; solutions is the solution list of a
// test-suite position or null. Returns the best root move with its score
// in bits 16-31.
Move searchBestMove(SearchContext* context, StagedMoveList* solutions);

#endif
