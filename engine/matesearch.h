// Matesearch: the exact search for a forced mate in a given number of
// moves, on null windows around the mate score, without evaluation, pruning
// or clock. Depths are counted in plies.
#ifndef CORVANE_ENGINE_MATESEARCH_H
#define CORVANE_ENGINE_MATESEARCH_H

#include "corvane.h"

// The most moves a mate search looks for: iteration i reaches ply 2i - 1,
// and the ply records end at 64.
constexpr int32_t MAX_MATE_MOVES = 32;

// Searches for mates in 1 .. mateMoves moves (at most MAX_MATE_MOVES);
// result receives the mating root moves with their scores in bits 16-31, a
// move that mates in j moves once for every iteration from j on. A "stop"
// (terminate) ends it; an interrupted iteration leaves no trace. At its end
// it sets newGameFlag, so that the next best-move search starts with a
// cleared table.
void runMateSearch(SearchContext* context, StagedMoveList* result, int32_t mateMoves);

// The root move loop of one iteration.
int32_t mateSearchRoot(SearchContext* context, int32_t alpha, int32_t beta, int32_t depth,
                       StagedMoveList* result);

// The search below the root.
int32_t mateSearchNode(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                       int32_t depth, PrincipalVariation* line);

// 1 when the side to move, which is in check, has a king move to a safe
// square, a capture of the checker, or an interposition; else 0. An
// en-passant capture that would expose the king along the rank still counts
// as an escape.
int32_t hasCheckEscape(const Position* position);

// historyTables[0] all 0.
void clearHistoryTable(SearchContext* context);
// Every counter of historyTables[0] becomes (v + 1) / 2.
void halveHistoryValues(SearchContext* context);

#endif
