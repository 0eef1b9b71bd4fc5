// Evaluation: the king-and-pawn bitbase carried in the program.
#ifndef CORVANE_ENGINE_BITBASE_H
#define CORVANE_ENGINE_BITBASE_H

#include "corvane.h"

// Each side has its king and at most one pawn, nothing else, and there is no
// en-passant square.
bool isKingPawnEnding(const Position* position);

// +800 when the side to move wins, -800 when it loses, 0 for a draw. Only
// meaningful when isKingPawnEnding holds.
int32_t probeEndgameBitbase(const Position* position);

#endif
