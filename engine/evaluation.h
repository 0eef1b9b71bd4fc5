// Evaluation: tunable parameters, evaluation tables and the static evaluation.
#ifndef CORVANE_ENGINE_EVALUATION_H
#define CORVANE_ENGINE_EVALUATION_H

#include "corvane.h"

// Tunable piece values and the threat limit; "setoption" writes them.
extern int32_t valuePawnOpening, valuePawnEndgame;
extern int32_t valueKnightOpening, valueKnightEndgame;
extern int32_t valueBishopOpening, valueBishopEndgame;
extern int32_t valueRookOpening, valueRookEndgame;
extern int32_t valueQueenOpening, valueQueenEndgame;
extern int32_t valueBishopPairOpening, valueBishopPairEndgame;
extern int32_t threatLimit;

#endif
