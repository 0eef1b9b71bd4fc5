// Search: the quiescence search at the leaves of the node search.
#ifndef CORVANE_ENGINE_QUIESCENCE_H
#define CORVANE_ENGINE_QUIESCENCE_H

#include "corvane.h"

// Captures, promotions and (at qdepth 0) quiet checks that do not lose
// material, or every evasion when in check, with the stand pat on the static
// evaluation. qdepth is 0 on the first quiescence ply and falls by 2 per ply
// except when in check. Fail-soft; nothing is stored in the table.
int32_t quiescenceSearch(SearchContext* context, int32_t alpha, int32_t beta, int32_t ply,
                         int32_t qdepth, uint8_t pvNode, PrincipalVariation* line);

// The bound below which delta pruning skips a capture: standPat plus the
// victim, the king danger and a margin of 50, plus what an under-promotion
// adds and the pawn an en-passant capture takes.
int32_t getDeltaPruningValue(const Position* position, Move move, int32_t standPat,
                             int32_t kingDanger);

// The captures that delta pruning never skips: a queen taken, a queen
// promotion, a pawn moving to its seventh rank, a checking move.
bool isExemptFromDeltaPruning(const Position* position, Move move);

#endif
