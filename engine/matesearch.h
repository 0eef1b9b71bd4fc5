// Matesearch: the exact search for a forced mate in a given number of moves.
#ifndef CORVANE_ENGINE_MATESEARCH_H
#define CORVANE_ENGINE_MATESEARCH_H

#include "corvane.h"

// Searches for mates in 1 .. mateMoves moves; result receives the mating
// root moves with their scores in bits 16-31.
void runMateSearch(SearchContext* context, StagedMoveList* result, int32_t mateMoves);

#endif
