// Evaluation: knights, bishops, rooks and queens of both colours, with the
// attack maps, line sources, threat and king-attack counters that the later
// steps of the evaluation and king safety read.
#ifndef CORVANE_ENGINE_PIECES_H
#define CORVANE_ENGINE_PIECES_H

#include "corvane.h"

struct EvaluationState;

// Every knight, bishop, rook and queen, highest square first, then the
// trapped-bishop patterns of a side with bishops. Expects the pawn sets,
// mobility areas, undefended men, king zones, cleared maps and counters
// and kingSafetyActive of the record.
void evaluatePieces(const Position* position, EvaluationState* state);

// One piece each (rooks and the black bishops come from the same rules).
void evaluateWhiteBishop(const Position* position, EvaluationState* state, int32_t square);
void evaluateWhiteKnight(const Position* position, EvaluationState* state, int32_t square);
void evaluateBlackKnight(const Position* position, EvaluationState* state, int32_t square);
void evaluateWhiteQueen(const Position* position, EvaluationState* state, int32_t square);
void evaluateBlackQueen(const Position* position, EvaluationState* state, int32_t square);

// The patterns of bishops shut in by pawns; each group counts once.
void evaluateWhiteBishopTraps(const Position* position, EvaluationState* state);
void evaluateBlackBishopTraps(const Position* position, EvaluationState* state);

#endif
